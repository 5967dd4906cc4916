#pragma once
#include <string>

#include "peer/Peer.h"

// The root address of a server that has gone: a loopback port that was just given back, so every
// request to it is refused at once.
inline std::string goneServerRoot() {
    jvpeer::Peer gone;
    gone.start();
    const int port = gone.port();
    gone.stop();
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}
