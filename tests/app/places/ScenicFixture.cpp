/*
 * Sets up the app for the scenic tests. launch seeds the peer with the demo content plus copies of
 * a West Lake show, starts the app and waits until the feed has rows. settle then waits until the
 * feed's refresh header and footer exist and are both at rest, and drains all pending work.
 */
#include "ScenicFixture.h"

#include <gtest/gtest.h>

#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/RefreshHeader.h"

namespace jvtest {

void ScenicTest::launch(int extraWestLakeShows) {
    peer->start();
    auto seed = demoSeed(30);
    // More shows of one area, so its tabs page: copies of its newest show under new ids.
    nlohmann::json model;
    for (const auto& show : seed["shows"])
        if (show["scenic_id"] == kWestLake) {
            model = show;
            break;
        }
    for (int i = 0; i < extraWestLakeShows; ++i) {
        nlohmann::json copy = model;
        // Copies take ids from 20001 upwards, so 25 extras run to 20025, and their intros are
        // numbered from 1.
        copy["show_id"] = 20001 + i;
        copy["show_intro"] = "西湖 " + std::to_string(i + 1);
        copy.erase("cmnt_link_id");
        seed["shows"].push_back(copy);
    }
    peer->seed(seed);
    launchApp();
    ASSERT_TRUE(feed());
    ASSERT_TRUE(runUntil([&] { return !feed()->dataAry().empty(); }));
    settle();
}

void ScenicTest::settle() {
    auto table = feed()->tableView();
    ASSERT_TRUE(runUntil([&] {
        auto header = kit::RefreshHeader::of(*table);
        auto footer = kit::AutoRefreshFooter::of(*table);
        // A header or footer that is not yet attached counts as not settled.
        return header && !header->isRefreshing() && footer && !footer->isRefreshing();
    })) << "the feed's requests were not answered";
    runUntilIdle();
}

std::shared_ptr<kit::ViewController> ScenicTest::top() const {
    auto n = nav();
    return n ? n->topViewController() : nullptr;
}

}  // namespace jvtest
