#pragma once
#include <string>

#include "kit/base/Result.h"

namespace kit {

// GETs an address and answers the body's bytes as they came, for readers of answers that are
// not JSON (pictures, web pages). Same address rules, time limits and TLS checks as the JSON
// clients (HttpCall); a status outside 200-299 is NetError::httpStatus. Blocks the calling
// thread: call it from a worker, never the main loop. accept is the Accept header's value.
Result<std::string> fetchBytes(const std::string& address, const std::string& accept);

}  // namespace kit
