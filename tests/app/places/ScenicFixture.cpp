#include "ScenicFixture.h"

#include <gtest/gtest.h>

#include "demo/IWEmbeddedPeer.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Application.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Window.h"
#include "root/IWAppScenes.h"

namespace jvtest {

void ScenicTest::SetUp() {
    AppTest::SetUp();
    peer = std::make_unique<jvpeer::Peer>();
    kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
    IWRegisterAppScenes();
}

void ScenicTest::TearDown() {
    delegate.reset();
    if (peer) peer->stop();
    AppTest::TearDown();
    kit::resetModelDateConversion();
}

void ScenicTest::launch(int extraWestLakeShows) {
    peer->start();
    auto seed = IWEmbeddedPeer::demoSeed(*peer, home() / "demo-media", 30,
                                         clock().now().timeIntervalSince1970());
    // More shows of one area, so its tabs page: copies of its newest show under new ids.
    nlohmann::json model;
    for (const auto& show : seed["shows"])
        if (show["scenic_id"] == kWestLake) {
            model = show;
            break;
        }
    for (int i = 0; i < extraWestLakeShows; ++i) {
        nlohmann::json copy = model;
        copy["show_id"] = 20001 + i;
        copy["show_intro"] = "西湖 " + std::to_string(i + 1);
        copy.erase("cmnt_link_id");
        seed["shows"].push_back(copy);
    }
    peer->seed(seed);
    IWEmbeddedPeer::pointHostsAt(*peer);
    delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(feed());
    ASSERT_TRUE(runUntil([&] { return !feed()->dataAry().empty(); }));
    settle();
}

void ScenicTest::settle() {
    auto table = feed()->tableView();
    ASSERT_TRUE(runUntil([&] {
        auto header = kit::RefreshHeader::of(*table);
        auto footer = kit::AutoRefreshFooter::of(*table);
        return header && !header->isRefreshing() && footer && !footer->isRefreshing();
    })) << "the feed's requests were not answered";
    runUntilIdle();
}

std::shared_ptr<kit::NavigationController> ScenicTest::nav() const {
    if (!delegate || !delegate->window()) return nullptr;
    return std::dynamic_pointer_cast<kit::NavigationController>(
        delegate->window()->rootViewController());
}

std::shared_ptr<IWIndexViewController> ScenicTest::feed() const {
    auto n = nav();
    if (!n || n->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<IWIndexViewController>(n->viewControllers().front());
}

std::shared_ptr<kit::ViewController> ScenicTest::top() const {
    auto n = nav();
    return n ? n->topViewController() : nullptr;
}

}  // namespace jvtest
