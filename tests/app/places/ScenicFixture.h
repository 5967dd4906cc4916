#pragma once
#include <memory>
#include <nlohmann/json.hpp>

#include "kit/testing/AppTest.h"
#include "kit/ui/NavigationController.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "shows/IWIndexViewController.h"

namespace jvtest {

// The app launched for real on the manual clock against a peer on loopback holding the demo
// content, with the feed's first page in; screens are then reached by taps.
class ScenicTest : public kit::testing::AppTest {
protected:
    static constexpr const char* kListPath = "api/jorv/jorv_show/get_jorv_show_list";
    static constexpr const char* kAreaListPath = "api/jorv/jorv_show/get_scenic_area_list";
    static constexpr int64_t kWestLake = 101;  // the demo area with the most shows

    void SetUp() override;
    void TearDown() override;

    // The demo content, plus that many more shows of the West Lake area, then the launch.
    void launch(int extraWestLakeShows = 0);
    void settle();  // the feed's requests answered and handled
    std::shared_ptr<kit::NavigationController> nav() const;
    std::shared_ptr<IWIndexViewController> feed() const;
    std::shared_ptr<kit::ViewController> top() const;

    std::unique_ptr<jvpeer::Peer> peer;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace jvtest
