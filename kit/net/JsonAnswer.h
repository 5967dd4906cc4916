#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "kit/base/Result.h"
#include "kit/net/HttpAnswer.h"

namespace kit {

// Turns a received response into an answer or the failure it is: the status check, the JSON parse
// (nesting bounded, kit/base/Json.h) and, for the clients that want it, the removal of null values.
class JsonAnswer {
public:
    static Result<HttpAnswer> read(long statusCode, std::string_view body, bool removesNullValues);
    // The most values an answer may hold: the setting "net.maxJsonValues", by default
    // kJsonMaxValues (kit/base/Json.h).
    static size_t maxValues();
};

}  // namespace kit
