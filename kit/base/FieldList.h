#pragma once
#include <cassert>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Field.h"

namespace kit {

// The fields of model type T in declaration order: a base model's fields first, then T's own.
// It is the model's only declaration: JSON in, JSON out and database rows all read it, and its
// queries are what a database layer needs to build statements (names, the key, the auto column).
template <class T>
class FieldList {
public:
    FieldList(std::initializer_list<Field<T>> own) : FieldList(std::vector<Field<T>>{}, own) {}

    // A derived model's list: the base model's fields, then those the derived model adds.
    template <class Base>
    FieldList(const FieldList<Base>& inherited, std::initializer_list<Field<T>> own)
        : FieldList(std::vector<Field<T>>(inherited.all().begin(), inherited.all().end()), own) {}

    const std::vector<Field<T>>& all() const { return fields_; }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }
    size_t size() const { return fields_.size(); }

    // Only the fields T declares itself, without a base model's.
    std::span<const Field<T>> own() const {
        return std::span<const Field<T>>(fields_).subspan(inheritedCount_);
    }

    // Names of the mapped fields (not Ignored), in order.
    const std::vector<std::string>& names() const { return names_; }

    // Any declared field, Ignored ones included; nullptr when there is none by that name.
    const Field<T>* find(std::string_view name) const {
        for (const auto& f : fields_)
            if (f.name() == name) return &f;
        return nullptr;
    }

    // The first field, in order, carrying the marker; nullptr when none does.
    const Field<T>* primaryKey() const { return firstWith(PrimaryKey); }
    const Field<T>* autoIncrement() const { return firstWith(AutoIncrement); }

private:
    FieldList(std::vector<Field<T>> inherited, std::initializer_list<Field<T>> own)
        : fields_(std::move(inherited)), inheritedCount_(fields_.size()) {
        fields_.insert(fields_.end(), own.begin(), own.end());
        for (const auto& f : fields_) {
            // Two fields under one key would make the dictionary form ambiguous.
            assert(find(f.name()) == &f && "a model declares a field name twice");
            if (!f.isIgnored()) names_.push_back(f.name());
        }
    }

    const Field<T>* firstWith(FieldFlags flag) const {
        for (const auto& f : fields_)
            if (f.flags() & flag) return &f;
        return nullptr;
    }

    std::vector<Field<T>> fields_;
    size_t inheritedCount_ = 0;
    std::vector<std::string> names_;
};

}  // namespace kit
