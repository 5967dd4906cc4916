#pragma once
#include <cstdint>
#include <optional>
#include <string>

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

protected:
    template <class C, class V>
    static Field<C> field(std::string name, std::optional<V> C::*member,
                          FieldFlags flags = NoFieldFlags) {
        return kit::field(std::move(name), member, flags);
    }
};

}  // namespace kit
