#pragma once
#include <map>
#include <optional>
#include <string>

namespace jvpeer {

// One request as the peer received it, for assertions: the path without its leading "/"
// ("uc/oauth2/authorize") and the decoded form and query fields.
struct PeerRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> fields;
    std::optional<std::string> range;    // the "Range" header, when the request had one
    std::optional<std::string> ifRange;  // the "If-Range" header, when the request had one
};

}  // namespace jvpeer
