#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kit {

// JSON as the network layer and the model mapper see it. None of these throw.

// How deep arrays and objects may nest in JSON from outside. Copying, printing and comparing a
// value recurse once per level, so deeper text is refused before it is parsed.
inline constexpr int kJsonMaxDepth = 512;

// Whether the arrays and objects of the text nest no deeper than maxDepth (brackets inside
// strings do not count). Linear in the text and without recursion; it does not check the rest.
bool jsonNestingWithin(std::string_view text, int maxDepth = kJsonMaxDepth);

// Any JSON value; nullopt for text that is not exactly one JSON value (including invalid UTF-8
// and empty text) and for text nested deeper than kJsonMaxDepth.
std::optional<nlohmann::json> parseJson(std::string_view text);

// Drops every null member of every object, at any depth (servers send null for "no value", and
// the mapper treats a missing key the same way). Array elements keep their places: a null inside
// an array stays, because removing it would shift the meaning of positional arrays; objects
// inside arrays are cleaned all the same. Works without recursion, so depth is no risk.
nlohmann::json removeNulls(nlohmann::json value);

// Compact text of a value; invalid UTF-8 in strings is replaced rather than thrown on.
std::string jsonText(const nlohmann::json& value);

}  // namespace kit
