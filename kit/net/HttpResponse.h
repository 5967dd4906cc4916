#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/HttpRequest.h"

namespace kit {

// What came back: the final answer's status and header fields (after redirects and interim
// answers), and the body's bytes as they came (empty when they went to a streaming sink).
struct HttpResponse {
    long status = 0;
    std::string statusLine;  // "HTTP/1.1 200 OK", without the line break
    HttpHeaders headers;
    int64_t expectedContentLength = -1;  // from Content-Length; -1 when the answer does not say
    std::string body;

    // The first field of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

}  // namespace kit
