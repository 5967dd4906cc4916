/*
 * Holds one property-list value in a std::variant of eight kinds, with arrays and dictionaries
 * nesting further PropertyValues; callers test a kind with is<T>() and read it through get<T>(),
 * which yields nullptr on a kind mismatch.
 */
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kit/base/Date.h"

namespace kit {

using Bytes = std::vector<uint8_t>;

// A property-list value: what the platform stores in property lists and keyed archives.
class PropertyValue {
public:
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;
    using Storage =
        std::variant<bool, int64_t, double, std::string, Bytes, Date, Array, Dictionary>;

    // A default-made value is an empty dictionary, not a bool or a number.
    PropertyValue() : value_(Dictionary{}) {}
    PropertyValue(bool v) : value_(v) {}
    // Plain int widens to int64_t, so 5 and int64_t{5} compare equal.
    PropertyValue(int v) : value_(static_cast<int64_t>(v)) {}
    PropertyValue(int64_t v) : value_(v) {}
    PropertyValue(double v) : value_(v) {}
    // Without this, a string literal would pick the bool constructor, since pointer-to-bool is a
    // standard conversion and wins over building a std::string.
    PropertyValue(const char* v) : value_(std::string(v)) {}
    PropertyValue(std::string v) : value_(std::move(v)) {}
    PropertyValue(Bytes v) : value_(std::move(v)) {}
    PropertyValue(Date v) : value_(v) {}
    PropertyValue(Array v) : value_(std::move(v)) {}
    PropertyValue(Dictionary v) : value_(std::move(v)) {}

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }
    template <typename T>
    T* get() {
        return std::get_if<T>(&value_);
    }

    // Dictionary member or nullptr (also when this is not a dictionary).
    const PropertyValue* find(const std::string& key) const;

    const Storage& storage() const { return value_; }
    // Equal only with the same kind and value: int64_t 1 and double 1.0 differ.
    bool operator==(const PropertyValue& other) const { return value_ == other.value_; }

private:
    Storage value_;
};

}  // namespace kit
