#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "kit/base/Field.h"

// Reflection helpers available on every type, answered from the model's field descriptors.
// A type without descriptors has no properties.

namespace iw_reflection_detail {
template <class T>
concept HasFields = requires {
    T::fields();
};

inline const char* kindName(kit::FieldKind kind) {
    switch (kind) {
        case kit::FieldKind::Integer:
            return "Integer";
        case kit::FieldKind::Floating:
            return "Floating";
        case kit::FieldKind::Text:
            return "Text";
        case kit::FieldKind::Address:
            return "Address";
        case kit::FieldKind::Date:
            return "Date";
        case kit::FieldKind::ModelList:
            return "ModelList";
        case kit::FieldKind::PlainList:
            return "PlainList";
        case kit::FieldKind::Dictionary:
            return "Dictionary";
    }
    return "Unknown";
}
}  // namespace iw_reflection_detail

// The type's own name, without namespaces ("IWDBUcUser").
template <class T>
std::string className() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(T).name();
    if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

// Names of the properties the type declares itself, in declaration order; inherited ones are
// not listed.
template <class T>
std::vector<std::string> getPropertyList() {
    std::vector<std::string> names;
    if constexpr (iw_reflection_detail::HasFields<T>) {
        for (const auto& f : T::fields().own()) {
            if (!f.isIgnored()) names.push_back(f.name());
        }
    }
    return names;
}

// The declaration of one property the type declares itself, as text: its value kind followed
// by its markers, e.g. "Integer<DBPrimaryKey><DBAutoIncrement>" or "Text<Optional>".
// nullopt when the type declares no such property.
template <class T>
std::optional<std::string> getPropertyAttributes(std::string_view property) {
    if constexpr (iw_reflection_detail::HasFields<T>) {
        for (const auto& f : T::fields().own()) {
            if (f.isIgnored() || f.name() != property) continue;
            std::string text = iw_reflection_detail::kindName(f.kind());
            if (f.isPrimaryKey()) text += "<DBPrimaryKey>";
            if (f.isAutoIncrement()) text += "<DBAutoIncrement>";
            if (f.isOptionalColumn()) text += "<Optional>";
            return text;
        }
    }
    return std::nullopt;
}

// True when the type or one of its bases has a property of exactly that name.
template <class T>
bool checkPropertyName(std::string_view name) {
    if constexpr (iw_reflection_detail::HasFields<T>) {
        const auto* f = T::fields().find(name);
        return f && !f->isIgnored();
    }
    return false;
}
