#pragma once
#include <memory>
#include <nlohmann/json.hpp>

#include "kit/ui/NavigationController.h"
#include "shows/IWIndexViewController.h"
#include "tests/support/LaunchedAppTest.h"

namespace jvtest {

// The app launched for real on the manual clock against a peer on loopback holding the demo
// content, with the feed's first page in; screens are then reached by taps.
class ScenicTest : public LaunchedAppTest {
protected:
    static constexpr const char* kListPath = "api/jorv/jorv_show/get_jorv_show_list";
    static constexpr const char* kAreaListPath = "api/jorv/jorv_show/get_scenic_area_list";
    static constexpr int64_t kWestLake = 101;  // the demo area with the most shows

    // The demo content, plus that many more shows of the West Lake area, then the launch.
    void launch(int extraWestLakeShows = 0);
    void settle();  // the feed's requests answered and handled
    std::shared_ptr<kit::ViewController> top() const;
};

}  // namespace jvtest
