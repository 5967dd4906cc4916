#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace jvtest {

// The app launched for real (start-up, overlay, the main storyboard) on the manual clock, its
// every host pointed at a peer on loopback that holds the given number of listed shows.
class FeedTest : public kit::testing::AppTest {
protected:
    static constexpr const char* kListPath = "api/jorv/index/get_jorv_show_recommend_list";

    void SetUp() override;
    void TearDown() override;

    // Seeds count shows (the demo content cut to size) and launches.
    void launchWithShows(size_t count);
    void seedShows(size_t count);
    void launch();

    // Waits for every request the feed has made to be answered and handled.
    void settle();
    void loadMore();     // as when the list is scrolled to its end
    void pullRefresh();  // as when the list is pulled down past its header

    std::shared_ptr<IWIndexViewController> feed() const;
    std::shared_ptr<kit::NavigationController> nav() const;
    kit::TableView& table() const { return *feed()->tableView(); }
    kit::AutoRefreshFooter& footer() const { return *kit::AutoRefreshFooter::of(table()); }
    kit::RefreshHeader& header() const { return *kit::RefreshHeader::of(table()); }
    std::shared_ptr<IWIndexTableViewCell> cellAt(size_t row);  // scrolled into view

    // The "page" of each list request so far, in order.
    std::vector<std::string> pagesAsked() const;
    // The peer's own first answer rows for a page.
    nlohmann::json peerRows(int page);

    // Made anew by SetUp, so a table of cases can start over with TearDown and SetUp.
    std::unique_ptr<jvpeer::Peer> peer;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace jvtest
