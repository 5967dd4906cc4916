#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "demo/IWEmbeddedPeer.h"
#include "demo/IWTour.h"
#include "kit/ui/Application.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"

int main(int argc, char** argv) {
    IWRegisterAppScenes();
    // Without a server of its own the app talks to the peer, started here on loopback.
    std::unique_ptr<jvpeer::Peer> embedded;
    try {
        embedded = IWEmbeddedPeer::startIfUnconfigured();
    } catch (const std::exception& e) {
        std::cerr << "jorvista: the embedded server did not start: " << e.what() << "\n";
        return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "tour") return IWRunTour(std::cout, std::cerr);
    return kit::Application::main(std::make_shared<AppDelegate>());
}
