#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/base/Result.h"

namespace kit {

// Header fields in the order they are sent or were received. Names keep their spelling.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body: bytes held in memory, or a file read from disk while
// the body goes out.
struct MultipartPart {
    std::string name;
    std::string data;                           // the part's bytes, unless file is set
    std::optional<std::filesystem::path> file;  // streamed from disk
    std::optional<std::string> filename;        // the part's file name, when it has one
    std::optional<std::string> contentType;
};

// A body made while it goes out, length bytes in all. read fills up to size bytes of buffer and
// answers how many it wrote (0 only once length bytes were given), or the error that stops the
// transfer (that error becomes the transfer's).
struct BodySource {
    uint64_t length = 0;
    std::function<Result<size_t>(char* buffer, size_t size)> read;
};

// What goes on the wire. The address is absolute and follows the transport's rules
// (Transport::resolve): http or https only, plain http only to loopback.
struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    HttpHeaders headers;
    // No body, bytes, multipart parts, or a body source (the latter three imply Post).
    std::variant<std::monostate, std::string, std::vector<MultipartPart>, BodySource> body;

    const char* methodName() const { return method == Method::Post ? "POST" : "GET"; }
};

}  // namespace kit
