#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "kit/base/ModelValue.h"

namespace kit {

// The kinds of value a model field holds, each tied to one member type:
//   Integer     std::optional<int64_t>              Floating  std::optional<double>
//   Text        std::optional<std::string>          Address   std::optional<kit::Address>
//   Date        std::optional<kit::Date>            ModelList std::optional<std::vector<Item>>
//   PlainList   std::optional<kit::JsonArray>       Dictionary std::optional<kit::JsonObject>
// where Item is itself a model type (it has fields() and fromJson()).
enum class FieldKind { Integer, Floating, Text, Address, Date, ModelList, PlainList, Dictionary };

// What a declaration says about a field besides its kind.
//   Required        a dictionary without a usable value for it does not make a model
//   PrimaryKey      the row's key column (database row models)
//   AutoIncrement   the column the table numbers itself (left out when inserting)
//   OptionalColumn  says in the declaration that the column may be empty; never makes a field
//                   required, and wins over Required if both are given
//   Ignored         declared but not mapped: skipped by every dictionary operation and by names()
//   JsonFromText    a list or dictionary field also accepts a string holding that JSON
enum FieldFlags : unsigned {
    NoFieldFlags = 0,
    Required = 1u << 0,
    PrimaryKey = 1u << 1,
    AutoIncrement = 1u << 2,
    OptionalColumn = 1u << 3,
    Ignored = 1u << 4,
    JsonFromText = 1u << 5,
};

constexpr FieldFlags operator|(FieldFlags a, FieldFlags b) {
    return static_cast<FieldFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// A model type: declares its fields once and is built and written through them.
template <class T>
concept ModelType = requires(const nlohmann::json& json) {
    T::fields();
    T::fromJson(json);
};

namespace detail {

template <class>
inline constexpr bool kUnsupportedMember = false;

// The member type of each kind and how a JSON value converts into it and back.
template <class V>
struct FieldValue {
    static_assert(kUnsupportedMember<V>,
                  "a model field is std::optional of int64_t, double, std::string, kit::Address, "
                  "kit::Date, kit::JsonArray, kit::JsonObject or std::vector of a model type");
};

template <>
struct FieldValue<int64_t> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static std::optional<int64_t> read(const nlohmann::json& v, FieldFlags) {
        return modelvalue::integer(v);
    }
    static nlohmann::json write(int64_t v) { return v; }
};

template <>
struct FieldValue<double> {
    static constexpr FieldKind kind = FieldKind::Floating;
    static std::optional<double> read(const nlohmann::json& v, FieldFlags) {
        return modelvalue::floating(v);
    }
    static nlohmann::json write(double v) { return modelvalue::fromFloating(v); }
};

template <>
struct FieldValue<std::string> {
    static constexpr FieldKind kind = FieldKind::Text;
    static std::optional<std::string> read(const nlohmann::json& v, FieldFlags) {
        return modelvalue::text(v);
    }
    static nlohmann::json write(const std::string& v) { return v; }
};

template <>
struct FieldValue<Address> {
    static constexpr FieldKind kind = FieldKind::Address;
    static std::optional<Address> read(const nlohmann::json& v, FieldFlags) {
        return modelvalue::address(v);
    }
    static nlohmann::json write(const Address& v) { return v.text(); }
};

template <>
struct FieldValue<Date> {
    static constexpr FieldKind kind = FieldKind::Date;
    static std::optional<Date> read(const nlohmann::json& v, FieldFlags) {
        return modelvalue::date(v);
    }
    static nlohmann::json write(Date v) { return modelvalue::fromDate(v); }
};

template <>
struct FieldValue<JsonArray> {
    static constexpr FieldKind kind = FieldKind::PlainList;
    static std::optional<JsonArray> read(const nlohmann::json& v, FieldFlags flags) {
        return modelvalue::plainList(v, (flags & JsonFromText) != 0);
    }
    static nlohmann::json write(const JsonArray& v) { return v; }
};

template <>
struct FieldValue<JsonObject> {
    static constexpr FieldKind kind = FieldKind::Dictionary;
    static std::optional<JsonObject> read(const nlohmann::json& v, FieldFlags flags) {
        return modelvalue::dictionary(v, (flags & JsonFromText) != 0);
    }
    static nlohmann::json write(const JsonObject& v) { return v; }
};

// Elements that are not objects, and objects that do not make an item (a required item field
// missing), are skipped: one bad row must not cost the whole answer.
template <ModelType Item>
struct FieldValue<std::vector<Item>> {
    static constexpr FieldKind kind = FieldKind::ModelList;
    static std::optional<std::vector<Item>> read(const nlohmann::json& v, FieldFlags) {
        if (!v.is_array()) return std::nullopt;
        std::vector<Item> items;
        items.reserve(v.size());
        for (const auto& element : v) {
            if (!element.is_object()) continue;
            if (auto item = Item::fromJson(element)) items.push_back(std::move(*item));
        }
        return items;
    }
    static nlohmann::json write(const std::vector<Item>& items) {
        auto array = nlohmann::json::array();
        for (const auto& item : items)
            array.push_back(item.toJson());
        return array;
    }
};

// Reads and writes one field of a T. Type-erased so a field list can hold every kind.
template <class T>
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual bool has(const T& model) const = 0;
    virtual void clear(T& model) const = 0;
    virtual nlohmann::json get(const T& model) const = 0;
    virtual bool set(T& model, const nlohmann::json& value, FieldFlags flags) const = 0;
};

template <class T, class V>
class MemberAccess final : public FieldAccess<T> {
public:
    explicit MemberAccess(std::optional<V> T::*member) : member_(member) {}
    bool has(const T& model) const override { return (model.*member_).has_value(); }
    void clear(T& model) const override { (model.*member_).reset(); }
    nlohmann::json get(const T& model) const override {
        const auto& v = model.*member_;
        return v ? FieldValue<V>::write(*v) : nlohmann::json();
    }
    bool set(T& model, const nlohmann::json& value, FieldFlags flags) const override {
        auto& v = model.*member_;
        v = FieldValue<V>::read(value, flags);
        return v.has_value();
    }

private:
    std::optional<V> T::*member_;
};

// A base model's field seen from a derived model.
template <class Derived, class Base>
class InheritedAccess final : public FieldAccess<Derived> {
public:
    explicit InheritedAccess(std::shared_ptr<const FieldAccess<Base>> base)
        : base_(std::move(base)) {}
    bool has(const Derived& m) const override { return base_->has(m); }
    void clear(Derived& m) const override { base_->clear(m); }
    nlohmann::json get(const Derived& m) const override { return base_->get(m); }
    bool set(Derived& m, const nlohmann::json& value, FieldFlags flags) const override {
        return base_->set(m, value, flags);
    }

private:
    std::shared_ptr<const FieldAccess<Base>> base_;
};

}  // namespace detail

// One declared field of model type T: its dictionary key (also its column name), its kind, its
// flags, and how to reach the member.
template <class T>
class Field {
public:
    template <class V>
    Field(std::string name, std::optional<V> T::*member, FieldFlags flags = NoFieldFlags)
        : name_(std::move(name)),
          kind_(detail::FieldValue<V>::kind),
          flags_(flags),
          access_(std::make_shared<detail::MemberAccess<T, V>>(member)) {}

    // A field declared on a base model, as part of a derived model's list.
    template <class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
        Field(const Field<Base>& base)  // NOLINT: implicit so base fields join a derived list as is
        : name_(base.name_),
          kind_(base.kind_),
          flags_(base.flags_),
          access_(std::make_shared<detail::InheritedAccess<T, Base>>(base.access_)) {}

    const std::string& name() const { return name_; }
    FieldKind kind() const { return kind_; }
    FieldFlags flags() const { return flags_; }

    bool isRequired() const { return (flags_ & Required) && !(flags_ & OptionalColumn); }
    bool isPrimaryKey() const { return flags_ & PrimaryKey; }
    bool isAutoIncrement() const { return flags_ & AutoIncrement; }
    bool isOptionalColumn() const { return flags_ & OptionalColumn; }
    bool isIgnored() const { return flags_ & Ignored; }

    bool has(const T& model) const { return access_->has(model); }
    void clear(T& model) const { access_->clear(model); }
    // The field's dictionary value; null when it is empty.
    nlohmann::json get(const T& model) const { return access_->get(model); }
    // Sets the field from a dictionary value by the kind's conversion; null or a value that does
    // not convert leaves it empty. Answers whether the field now holds a value.
    bool set(T& model, const nlohmann::json& value) const {
        return access_->set(model, value, flags_);
    }

private:
    template <class>
    friend class Field;

    std::string name_;
    FieldKind kind_;
    FieldFlags flags_;
    std::shared_ptr<const detail::FieldAccess<T>> access_;
};

// Declares a field; the kind follows from the member's type. Usable for members of a base model
// inside a derived model's list (the result converts).
template <class C, class V>
Field<C> field(std::string name, std::optional<V> C::*member, FieldFlags flags = NoFieldFlags) {
    return Field<C>(std::move(name), member, flags);
}

}  // namespace kit
