// The test peer on its own, for the demo and for trying the app by hand:
//   jorvista-peer [--host 127.0.0.1] [--port 8080] [--seed state.json] [--demo media-folder]
//                 [--client-id ID --client-secret SECRET]
// It prints its root address and serves until interrupted. With --demo it serves the demo
// content (peer/demo/DemoData.h), making its media in the folder as they are asked for, and
// prints the settings that point the app at it, as lines to paste into a shell: the API root,
// both media hosts and the OAuth client it accepts. Without --client-id it makes a client of its
// own for this run; the peer never holds the app's shipped secret.
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "peer/Peer.h"
#include "peer/Wire.h"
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
    std::string clientId, clientSecret;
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
        } else if (arg == "--client-id") {
            clientId = next();
        } else if (arg == "--client-secret") {
            clientSecret = next();
        } else {
            std::cerr << "usage: jorvista-peer [--host H] [--port P] [--seed FILE] [--demo DIR] "
                         "[--client-id ID --client-secret SECRET]\n";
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
        std::cout << peer.baseUrl() << std::endl;
        if (!demoFolder.empty()) {
            if (clientId.empty() != clientSecret.empty())
                throw std::runtime_error("--client-id and --client-secret go together");
            if (clientId.empty()) {
                clientId = jvpeer::wire::randomHex(16);
                clientSecret = jvpeer::wire::randomHex(20);
            }
            jvpeer::DemoData::Options demo;
            demo.mediaFolder = demoFolder;
            demo.clients = {{clientId, clientSecret}};
            jvpeer::DemoData::install(peer, demo);
            const std::string root = peer.baseUrl();
            std::cout << "# Point the app at this peer (then: jorvista tour):\n"
                      << "export JORVISTA_API_ROOT=" << root << "\n"
                      << "export JORVISTA_MEDIA_PRIMARYHOST=" << root << "media/public/\n"
                      << "export JORVISTA_MEDIA_SECONDARYHOST=" << root << "media/private/\n"
                      << "export JORVISTA_OBJECTSTORE_UPLOADHOST=" << root
                      << jvpeer::UploadHost::kPath << "\n"
                      << "export JORVISTA_UC_CLIENTID=" << clientId << "\n"
                      << "export JORVISTA_UC_CLIENTSECRET=" << clientSecret << "\n"
                      << "# The demo account: demo / " << demo.password << std::endl;
        }
        while (!stopRequested)
            pause();
        peer.stop();
    } catch (const std::exception& e) {
        std::cerr << "jorvista-peer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
