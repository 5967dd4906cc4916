#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace kit {

// JSON as the network layer and the model mapper see it. None of these throw.

// How deep arrays and objects may nest in JSON from outside. Copying, printing and comparing a
// value recurse once per level, so deeper text is refused before it is parsed.
inline constexpr int kJsonMaxDepth = 512;

// How many values (objects, arrays, strings including member names, numbers, true, false and
// null) JSON from outside may hold. A parsed value takes tens of bytes where its text takes
// two or three ("[{},{},...]"), so a body limit alone lets a page of tiny values grow to many
// times its size; counted before parsing, the tree stays bounded. Answers read the limit from
// the setting "net.maxJsonValues" (kit/net); this is its default, far above any real page (a
// page of 2,000 shows is about 40,000 values).
inline constexpr size_t kJsonMaxValues = 400'000;

// Whether the arrays and objects of the text nest no deeper than maxDepth (brackets inside
// strings do not count). Linear in the text and without recursion; it does not check the rest.
bool jsonNestingWithin(std::string_view text, int maxDepth = kJsonMaxDepth);

// The values of the text, counted without parsing it (kJsonMaxValues says which), up to
// stopAfter: counting stops there. Linear, no recursion; for text that is not JSON the count
// means nothing but stays bounded by the text's length.
size_t jsonValueCount(std::string_view text, size_t stopAfter = SIZE_MAX);

// Any JSON value; nullopt for text that is not exactly one JSON value (including invalid UTF-8
// and empty text), for text nested deeper than kJsonMaxDepth and for text of more than
// maxValues values.
std::optional<nlohmann::json> parseJson(std::string_view text, size_t maxValues = kJsonMaxValues);

// Why readJson took no value from a text.
enum class JsonRefusal {
    NotJson,        // not exactly one JSON value, or nested deeper than kJsonMaxDepth
    TooManyValues,  // well-formed JSON as far as the first value past maxValues
};

// parseJson, saying why when it refuses: a reader can tell a server that sent too much from one
// that sent something broken. Text past the value limit is still never parsed into a tree: it is
// only read, keeping nothing, up to the first value past the limit, so what follows that value
// is not looked at.
std::variant<nlohmann::json, JsonRefusal> readJson(std::string_view text,
                                                   size_t maxValues = kJsonMaxValues);

// Drops every null member of every object, at any depth (servers send null for "no value", and
// the mapper treats a missing key the same way). Array elements keep their places: a null inside
// an array stays, because removing it would shift the meaning of positional arrays; objects
// inside arrays are cleaned all the same. Works without recursion, so depth is no risk.
nlohmann::json removeNulls(nlohmann::json value);

// Compact text of a value; invalid UTF-8 in strings is replaced rather than thrown on.
std::string jsonText(const nlohmann::json& value);

}  // namespace kit
