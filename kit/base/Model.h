#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "kit/base/Error.h"
#include "kit/base/Field.h"
#include "kit/base/FieldList.h"
#include "kit/base/Result.h"

namespace kit {

inline constexpr const char* kModelErrorDomain = "kit.model";
enum ModelErrorCode : int64_t {
    kModelErrorNotAnObject = 1,    // the value to build from is not a JSON object
    kModelErrorRequiredField = 2,  // a required field is missing, null or unusable
};

// Builds a T from a dictionary: each mapped field from the value under its name, by its kind's
// conversion (ModelValue.h). Unknown keys are skipped; a missing key or null leaves the field
// empty; a value that does not convert leaves only that field empty. The failure (domain
// "kit.model") when the value is not an object or a required field ends up empty.
template <ModelType T>
Result<T> fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return Error{kModelErrorDomain, kModelErrorNotAnObject, "not a JSON object"};
    T model;
    for (const auto& f : T::fields()) {
        if (f.isIgnored()) continue;
        auto it = json.find(f.name());
        if (it != json.end()) f.set(model, *it);
        if (f.isRequired() && !f.has(model)) {
            bool missing = it == json.end() || it->is_null();
            return Error{kModelErrorDomain, kModelErrorRequiredField,
                         "required field \"" + f.name() + "\" is " +
                             (missing ? "missing" : "not a usable value")};
        }
    }
    return model;
}

// The dictionary of a model: every mapped field that holds a value, under its name. Lists of
// items become arrays of dictionaries, dates their text through the app-wide conversion,
// addresses their text.
template <ModelType T>
nlohmann::json toJson(const T& model) {
    auto json = nlohmann::json::object();
    auto& members = json.get_ref<nlohmann::json::object_t&>();
    for (const auto& f : T::fields()) {
        if (f.isIgnored() || !f.has(model)) continue;
        auto value = f.get(model);
        if (!value.is_null()) members.emplace(f.name(), std::move(value));
    }
    return json;
}

// Root of every model's base chain; holds nothing.
struct NoModelBase {};

// CRTP base of model types. A model declares its members and one field list:
//
//   struct Track : kit::Model<Track> {
//       std::optional<int64_t> track_id;
//       std::optional<std::string> title;
//       static const kit::FieldList<Self>& fields() {
//           static const kit::FieldList<Self> list{field("track_id", &Self::track_id),
//                                                  field("title", &Self::title)};
//           return list;
//       }
//   };
//
// Or, declaring each field once, its member and its mapping together (see KIT_FIELDS below):
//
//   struct Track : kit::Model<Track> {
//       KIT_FIELDS((track_id, int64_t),
//                  (title, std::string))
//   };
//
// A model that extends another names it as Base and lists the base's fields first:
//
//   struct Chosen : kit::Model<Chosen, Track> {
//       bool selected = false;                    // screen state, never mapped
//       std::optional<int64_t> rank;
//       static const kit::FieldList<Self>& fields() {
//           static const kit::FieldList<Self> list(Inherited::fields(),
//                                                  {field("rank", &Self::rank)});
//           return list;
//       }
//   };
//   auto chosen = Chosen::fromJson(track.toJson());
template <class T, class Base = NoModelBase>
class Model : public Base {
public:
    using Self = T;
    using Inherited = Base;

    static Result<T> fromJson(const nlohmann::json& json) { return kit::fromJson<T>(json); }
    nlohmann::json toJson() const { return kit::toJson(static_cast<const T&>(*this)); }

    // The fields a KIT_FIELDS declaration comes after: the base model's. A base without a field
    // list (a marker such as the database rows' base) adds none. A base that adds fields of its
    // own for every model built on it (a template holding a common member) declares its own
    // inheritedFields() to put them here.
    static FieldList<T> inheritedFields() {
        if constexpr (!requires { Base::fields(); })
            return FieldList<T>(std::initializer_list<Field<T>>{});
        else
            return FieldList<T>(Base::fields(), {});
    }

protected:
    template <class C, class V>
    static Field<C> field(std::string name, std::optional<V> C::*member,
                          FieldFlags flags = NoFieldFlags) {
        return kit::field(std::move(name), member, flags);
    }
};

}  // namespace kit

namespace kit::detail {

// One entry of a KIT_FIELDS declaration: the key is the member's name unless the entry gives
// one; flags as the entry gives them.
template <class C, class V>
Field<C> declaredField(const char* member, std::optional<V> C::*p) {
    return Field<C>(member, p);
}
template <class C, class V>
Field<C> declaredField(const char* member, std::optional<V> C::*p, FieldFlags flags) {
    return Field<C>(member, p, flags);
}
template <class C, class V>
Field<C> declaredField(const char*, std::optional<V> C::*p, const char* key,
                       FieldFlags flags = NoFieldFlags) {
    return Field<C>(key, p, flags);
}

}  // namespace kit::detail

// Declares a model's fields once: each entry gives the member (an std::optional of the type)
// and its mapping, in that order, after the base model's fields (Self::inheritedFields()).
//
//   struct Show : kit::Model<Show> {
//       KIT_FIELDS((show_id, int64_t, kit::Required),         // key "show_id", required
//                  (createTime, kit::Date, "create_time"),     // key given
//                  (avinfo, kit::JsonObject, kit::JsonFromText),
//                  (list, std::vector<Child>))
//   };
//
// An entry is (member, type), optionally followed by a key and then flags. The type may not
// hold a comma outside parentheses. It writes the members and `fields()`; nothing else about
// the model changes, so callers read and set the members as before. The models keep each entry
// on its own line, with its comment, between "// clang-format off" and "// clang-format on":
// the formatter would otherwise pack several entries into a line.
#define KIT_FIELDS(...)                                                                           \
    KIT_DETAIL_FOR_EACH(KIT_DETAIL_FIELD_MEMBER, __VA_ARGS__)                                     \
    static const ::kit::FieldList<Self>& fields() {                                               \
        static const ::kit::FieldList<Self> kitFieldList(                                         \
            Self::inheritedFields(), {KIT_DETAIL_FOR_EACH(KIT_DETAIL_FIELD_ENTRY, __VA_ARGS__)}); \
        return kitFieldList;                                                                      \
    }

#define KIT_DETAIL_FIELD_MEMBER(entry) KIT_DETAIL_FIELD_MEMBER_ entry
#define KIT_DETAIL_FIELD_MEMBER_(name, Type, ...) std::optional<Type> name;
#define KIT_DETAIL_FIELD_ENTRY(entry) KIT_DETAIL_FIELD_ENTRY_ entry
#define KIT_DETAIL_FIELD_ENTRY_(name, Type, ...) \
    ::kit::detail::declaredField(#name, &Self::name __VA_OPT__(, ) __VA_ARGS__),

// Applies macro to each argument (up to 256 of them).
#define KIT_DETAIL_FOR_EACH(macro, ...) \
    __VA_OPT__(KIT_DETAIL_EXPAND(KIT_DETAIL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define KIT_DETAIL_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(KIT_DETAIL_FOR_EACH_AGAIN KIT_DETAIL_PARENS(macro, __VA_ARGS__))
#define KIT_DETAIL_FOR_EACH_AGAIN() KIT_DETAIL_FOR_EACH_STEP
#define KIT_DETAIL_PARENS ()
#define KIT_DETAIL_EXPAND(...) \
    KIT_DETAIL_EXPAND3(KIT_DETAIL_EXPAND3(KIT_DETAIL_EXPAND3(KIT_DETAIL_EXPAND3(__VA_ARGS__))))
#define KIT_DETAIL_EXPAND3(...) \
    KIT_DETAIL_EXPAND2(KIT_DETAIL_EXPAND2(KIT_DETAIL_EXPAND2(KIT_DETAIL_EXPAND2(__VA_ARGS__))))
#define KIT_DETAIL_EXPAND2(...) \
    KIT_DETAIL_EXPAND1(KIT_DETAIL_EXPAND1(KIT_DETAIL_EXPAND1(KIT_DETAIL_EXPAND1(__VA_ARGS__))))
#define KIT_DETAIL_EXPAND1(...) \
    KIT_DETAIL_EXPAND0(KIT_DETAIL_EXPAND0(KIT_DETAIL_EXPAND0(KIT_DETAIL_EXPAND0(__VA_ARGS__))))
#define KIT_DETAIL_EXPAND0(...) __VA_ARGS__
