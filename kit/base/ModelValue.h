#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/base/Address.h"
#include "kit/base/Date.h"

namespace kit {

using JsonArray = nlohmann::json::array_t;
using JsonObject = nlohmann::json::object_t;

// How one JSON value becomes the value of a model field of each kind, and back. nullopt means
// the field stays empty: the value is absent (null), of another kind, or out of range. A
// mismatch never fails the model; only a required field left empty does (see Model.h).
namespace modelvalue {

// JSON integers exactly (never through a double, so ids beyond 2^53 survive); a JSON decimal
// only when it is a whole number in range; true/false as 1/0; a numeric text by the same rules
// over the whole text ("12", "-3", "1e3", "4.0"; not " 12", "+1", "12abc", "1.5").
std::optional<int64_t> integer(const nlohmann::json& value);

// Any JSON number; true/false as 1/0; a numeric text over the whole text. Never NaN or infinite.
std::optional<double> floating(const nlohmann::json& value);

// A JSON string as it is; a number as its decimal text (integers exactly, decimals in their
// shortest round-trip form). Booleans, arrays and objects are mismatches.
std::optional<std::string> text(const nlohmann::json& value);

// A JSON string that Address::parse() accepts.
std::optional<Address> address(const nlohmann::json& value);

// A JSON string that the app-wide date conversion accepts (ModelDateConversion.h).
std::optional<Date> date(const nlohmann::json& value);

// A JSON array / object as it is. With fromText, a JSON string holding such a value is parsed
// first (some answers send an object serialised as text); text that does not parse is empty.
std::optional<JsonArray> plainList(const nlohmann::json& value, bool fromText);
std::optional<JsonObject> dictionary(const nlohmann::json& value, bool fromText);

// Back to JSON. A value with no JSON form (a non-finite double, a date the conversion cannot
// write) gives null, which the dictionary leaves out.
nlohmann::json fromFloating(double value);
nlohmann::json fromDate(Date value);

}  // namespace modelvalue
}  // namespace kit
