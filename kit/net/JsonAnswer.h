#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "kit/net/HttpResult.h"

namespace kit {

// Turns a received response into an HttpResult: the status check, the JSON parse and, for the
// clients that want it, the removal of null values.
class JsonAnswer {
public:
    static HttpResult read(long statusCode, std::string_view body, bool removesNullValues);

    // Drops every object key whose value is null, at any depth (lists keep their elements, but
    // the objects inside them are cleaned too).
    static nlohmann::json removingNullValues(const nlohmann::json& value);
};

}  // namespace kit
