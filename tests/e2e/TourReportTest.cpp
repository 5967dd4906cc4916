#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo/IWTour.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/base/Settings.h"
#include "kit/net/Reachability.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "root/IWAppScenes.h"

namespace {

using namespace std::chrono_literals;

class TourReportTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
        IWRegisterAppScenes();
    }
    void TearDown() override {
        AppTest::TearDown();
        kit::resetModelDateConversion();
    }
};

TEST_F(TourReportTest, TheStepLimitIsASettingWithTheShippedDefault) {
    struct Case {
        const char* value;
        std::chrono::milliseconds want;
    };
    const Case cases[] = {
        {nullptr, 20s}, {"90", 90s}, {"0.25", 250ms}, {"0", 20s}, {"-3", 20s}, {"soon", 20s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        kit::Settings::shared().clear();
        if (c.value) kit::Settings::shared().set("tour.stepTimeout", c.value);
        EXPECT_EQ(IWTourStepTimeout(), c.want);
    }
}

TEST_F(TourReportTest, AStepNotReachedSaysWhatTheAppWasWaitingFor) {
    // A server that has gone: every request is refused at once.
    int closedPort = 0;
    {
        jvpeer::Peer gone;
        gone.start();
        closedPort = gone.port();
        gone.stop();
    }
    const std::string root = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    kit::Settings::shared().set("api.root", root);
    kit::Settings::shared().set("media.primaryHost", root + "media/public/");
    kit::Settings::shared().set("media.secondaryHost", root + "media/private/");
    kit::Settings::shared().set("tour.stepTimeout", "0.5");

    std::ostringstream out, err;
    EXPECT_EQ(IWRunTour(out, err), 1);
    const std::string report = err.str();
    EXPECT_NE(report.find("step \"first answer: the rows are in, the overlay fades"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("was not reached within 0.5 s (the setting tour.stepTimeout)"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("waiting for: the feed's first page of recommended shows"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("last request: POST " + root), std::string::npos) << report;
    EXPECT_NE(report.find(": kit.net "), std::string::npos) << report;
    // The launch itself was printed before the step that did not come.
    EXPECT_NE(out.str().find("== 1. launch"), std::string::npos);
}

}  // namespace
