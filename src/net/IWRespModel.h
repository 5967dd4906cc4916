#pragma once
#include <nlohmann/json.hpp>

#include "kit/base/Model.h"
#include "kit/base/Result.h"

// Base of every answer model and of the screens' own copies of answer rows: the mapper's model
// with the two operations the app calls it by. Every field of an answer model is optional, so
// building fails only when the value is not a JSON object.
template <class T, class Base>
class IWRespModel : public kit::Model<T, Base> {
public:
    // The model of an answer (or of a row's dictionary form); unknown keys are skipped, a value
    // of the wrong kind leaves only its field empty.
    static kit::Result<T> fromDictionary(const nlohmann::json& dictionary) {
        return kit::fromJson<T>(dictionary);
    }

    // Every non-empty field under its own key: dates as local "yyyy-MM-dd HH:mm:ss" text,
    // addresses as their text, lists of items as arrays of dictionaries. fromDictionary() of it
    // gives back an equal model.
    nlohmann::json toDictionary() const { return kit::toJson(static_cast<const T&>(*this)); }
};
