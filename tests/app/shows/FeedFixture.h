#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/support/LaunchedAppTest.h"

namespace jvtest {

// The app launched for real on the manual clock against a peer that holds the given number of
// listed shows.
class FeedTest : public LaunchedAppTest {
protected:
    static constexpr const char* kListPath = kRecommendPath;

    // Seeds count shows (the demo content cut to size) and launches.
    void launchWithShows(size_t count);
    void seedShows(size_t count);
    void launch();

    // Waits for every request the feed has made to be answered and handled.
    void settle();
    void loadMore();     // as when the list is scrolled to its end
    void pullRefresh();  // as when the list is pulled down past its header

    kit::TableView& table() const { return *feed()->tableView(); }
    kit::AutoRefreshFooter& footer() const { return *kit::AutoRefreshFooter::of(table()); }
    kit::RefreshHeader& header() const { return *kit::RefreshHeader::of(table()); }
    std::shared_ptr<IWIndexTableViewCell> cellAt(size_t row);  // scrolled into view

    // The "page" of each list request so far, in order.
    std::vector<std::string> pagesAsked() const;
    // The peer's own first answer rows for a page.
    nlohmann::json peerRows(int page);
};

}  // namespace jvtest
