#pragma once
#include <nlohmann/json.hpp>
#include <optional>

#include "kit/base/Error.h"

namespace kit {

// What one request came to. Exactly one of three shapes:
// - an answer object (a JSON object or list) and no error;
// - neither: the server said 2xx with an empty body ("no answer object", not a failure);
// - an error (no connection, a status outside 200-299, a body that is not JSON, a time limit,
//   or a request that could not be built) and no answer.
struct HttpResult {
    std::optional<nlohmann::json> answer;
    std::optional<Error> error;
    long statusCode = 0;  // the HTTP status when a response arrived, else 0
};

}  // namespace kit
