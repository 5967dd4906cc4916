#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "demo/IWTour.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/Reachability.h"
#include "kit/sqlite/Database.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "root/IWAppScenes.h"
#include "storage/IWDBService.h"
#include "tests/e2e/GoneServer.h"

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

// Points every host at a server that has gone, so every request is refused at once; gives its root.
std::string pointAtAGoneServer() {
    const std::string root = goneServerRoot();
    kit::Settings::shared().set("api.root", root);
    kit::Settings::shared().set("media.primaryHost", root + "media/public/");
    kit::Settings::shared().set("media.secondaryHost", root + "media/private/");
    return root;
}

TEST_F(TourReportTest, AStepNotReachedSaysWhatTheAppWasWaitingFor) {
    const std::string root = pointAtAGoneServer();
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

TEST_F(TourReportTest, APictureThatCannotBeWrittenFailsTheTourAtOnce) {
    pointAtAGoneServer();
    kit::testing::TempDir pictures;
    // Something else already holds the first picture's name, so it cannot be written (whoever
    // runs the test, root included).
    std::filesystem::create_directories(pictures.path() / "01-launch.png");
    std::ostringstream out, err;
    EXPECT_EQ(IWRunTour(out, err, std::chrono::seconds(30), pictures.path()), 1);
    EXPECT_NE(err.str().find("01-launch.png could not be written"), std::string::npos) << err.str();
    // It stopped there rather than waiting out the next step.
    EXPECT_EQ(err.str().find("was not reached"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("== 1. launch"), std::string::npos);
    EXPECT_EQ(out.str().find("== 2."), std::string::npos);
}

TEST_F(TourReportTest, TheTourEndsWithTheServicesThreadsStoppedAndTheDatabaseClosed) {
    pointAtAGoneServer();
    kit::Settings::shared().set("tour.stepTimeout", "0.5");
    // Something in the database's log for the end to fold in.
    IWUser user;
    user.id = 7;
    user.status = 1;
    user.gender = 1;
    ASSERT_TRUE(IWDBService::sharedInstance().saveUser(user));
    const auto documents = kit::Paths::documents();
    ASSERT_GT(std::filesystem::file_size(documents / "jorvista.sqlite-wal"), 0u);

    std::ostringstream out, err;
    EXPECT_EQ(IWRunTour(out, err), 1);
    // The launch started the reachability monitor; the end stopped and joined it, so nothing
    // reads the settings after they are gone.
    EXPECT_FALSE(kit::Reachability::shared().isMonitoring());
    EXPECT_EQ(kit::HttpEngine::shared().activeCount(), 0u);
    // Closed: the log folded into the file and emptied, the row in the file itself.
    EXPECT_EQ(std::filesystem::file_size(documents / "jorvista.sqlite-wal"), 0u);
    kit::Database raw(documents / "jorvista.sqlite");
    ASSERT_TRUE(raw.openExisting());
    auto rs = raw.executeQuery("SELECT COUNT(*) FROM uc_user");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64ForColumnIndex(0), 1);
}

}  // namespace
