#pragma once
#include <map>
#include <string>

namespace jvpeer {

// One request as the peer received it, for assertions: the path without its leading "/"
// ("uc/oauth2/authorize") and the decoded form and query fields.
struct PeerRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> fields;
};

}  // namespace jvpeer
