// The test peer on its own, for the demo and for trying the app by hand:
//   jorvista-peer [--host 127.0.0.1] [--port 8080] [--seed state.json] [--demo media-folder]
// It prints its root address and serves until interrupted. With --demo it serves the demo
// content (peer/demo/DemoData.h), making its media in the folder as they are asked for.
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "peer/Peer.h"
#include "peer/demo/DemoData.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string seedFile;
    std::string demoFolder;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "jorvista-peer: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--host") {
            host = next();
        } else if (arg == "--port") {
            port = std::atoi(next().c_str());
        } else if (arg == "--seed") {
            seedFile = next();
        } else if (arg == "--demo") {
            demoFolder = next();
        } else {
            std::cerr << "usage: jorvista-peer [--host H] [--port P] [--seed FILE] [--demo DIR]\n";
            return 2;
        }
    }
    try {
        jvpeer::Peer peer;
        if (!seedFile.empty()) peer.seedFromFile(seedFile);
        peer.clock().followSystemClock(true);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGPIPE, SIG_IGN);
        peer.start(host, port);
        if (!demoFolder.empty()) {
            jvpeer::DemoData::Options demo;
            demo.mediaFolder = demoFolder;
            jvpeer::DemoData::install(peer, demo);
        }
        std::cout << peer.baseUrl() << std::endl;
        while (!stopRequested)
            pause();
        peer.stop();
    } catch (const std::exception& e) {
        std::cerr << "jorvista-peer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
