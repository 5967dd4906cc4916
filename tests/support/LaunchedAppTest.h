#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "demo/IWEmbeddedPeer.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"
#include "shows/IWIndexViewController.h"
#include "tests/support/PeerTest.h"

namespace jvtest {

// The app launched for real (start-up, overlay, the main storyboard) on the manual clock, every
// host pointed at a peer on loopback. The peer is made anew by each SetUp, so restart() starts
// from an empty one; the fixture seeds and starts it, then launches.
class LaunchedAppTest : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        peer = std::make_unique<jvpeer::Peer>();
        // Only statuses a test injects reach the app, not the host's own network.
        kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
        IWRegisterAppScenes();
    }
    void TearDown() override {
        delegate.reset();
        if (peer) peer->stop();
        PeerTest::TearDown();
        kit::resetModelDateConversion();
    }

    // The demo content cut to count shows, with the peer's clock at the app's.
    nlohmann::json demoSeed(int count) {
        return IWEmbeddedPeer::demoSeed(*peer, home() / "demo-media", count,
                                        clock().now().timeIntervalSince1970());
    }

    // Points every host at the (started) peer and launches the app; the feed is its first
    // screen.
    void launchApp() {
        IWEmbeddedPeer::pointHostsAt(*peer);
        delegate = std::make_shared<AppDelegate>();
        auto& app = kit::Application::shared();
        app.setDelegate(delegate);
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(feed()) << "the first screen is not the feed";
    }

    std::shared_ptr<kit::NavigationController> nav() const {
        if (!delegate || !delegate->window()) return nullptr;
        return std::dynamic_pointer_cast<kit::NavigationController>(
            delegate->window()->rootViewController());
    }
    std::shared_ptr<IWIndexViewController> feed() const {
        auto n = nav();
        if (!n || n->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<IWIndexViewController>(n->viewControllers().front());
    }

    std::unique_ptr<jvpeer::Peer> peer;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace jvtest
