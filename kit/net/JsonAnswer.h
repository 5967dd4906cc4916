#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "kit/net/HttpResult.h"

namespace kit {

// Turns a received response into an HttpResult: the status check, the JSON parse (nesting
// bounded, kit/base/Json.h) and, for the clients that want it, the removal of null values.
class JsonAnswer {
public:
    static HttpResult read(long statusCode, std::string_view body, bool removesNullValues);
};

}  // namespace kit
