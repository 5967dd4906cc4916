#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/Error.h"

namespace kit {

// The last request the HTTP clients finished: enough to say what an app still waits for when a
// screen does not come (the tour's report). Addresses are kept without their query, which may
// carry signatures.
struct LastRequest {
    std::string method;
    std::string address;
    long statusCode = 0;
    std::optional<Error> error;

    static void record(std::string method, const std::string& url, long statusCode,
                       const std::optional<Error>& error);  // any thread
    static std::optional<LastRequest> get();                // any thread
    static void reset();                                    // tests

    // "POST http://host/path: HTTP 200" or "...: <error>".
    std::string text() const;
};

}  // namespace kit
