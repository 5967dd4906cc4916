#pragma once
#include <nlohmann/json.hpp>
#include <optional>

namespace kit {

// A request the server accepted (a status in 200-299): its answer object (a JSON object or list),
// or none when the body was empty ("no answer object", not a failure), and the status.
//
// Every other ending of a request is a failure, an Error: no connection, a status outside
// 200-299 (the error's code is that status), a body that is not JSON, a time limit, or a request
// that could not be built.
struct HttpAnswer {
    std::optional<nlohmann::json> answer;
    long statusCode = 0;
};

}  // namespace kit
