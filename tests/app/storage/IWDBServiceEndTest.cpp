/*
 * Checks what ending the process services does to queued writes: a job handed to writeBehind has
 * committed before kit::endProcessServices returns, and the write thread then exits. A separate
 * connection to the database file must then find the row. The shared service, used again after the
 * end, must start a write thread anew so that a later job still runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "kit/base/Paths.h"
#include "kit/base/ProcessExit.h"
#include "kit/sqlite/Database.h"
#include "kit/testing/AppTest.h"
#include "storage/IWDBService.h"

namespace {

class IWDBServiceEndTest : public kit::testing::AppTest {
protected:
    IWDBService& service() { return IWDBService::sharedInstance(); }
};

TEST_F(IWDBServiceEndTest, TheEndLandsTheWritesHandedOverThenJoinsTheirThread) {
    const char* writesThread = "cn.jorvista.db.write-behind";
    IWDBJvVideos clip;
    clip.video_name = "1781503200.mp4";
    clip.create_time = kit::Date::fromTimeIntervalSince1970(1781503200);
    // Starts at the failure value, so the check after the end shows that the queued insert
    // actually ran and returned a real id.
    std::atomic<int64_t> written{IWDB::kFailedId};
    service().writeBehind([&] { written = service().insertVideo(clip); });
    EXPECT_EQ(kit::testing::threadsNamed(writesThread), 1u);

    kit::endProcessServices();
    EXPECT_NE(written.load(), IWDB::kFailedId) << "a write handed over lands before the end";
    EXPECT_TRUE(loop().runUntil([&] { return kit::testing::threadsNamed(writesThread) == 0; },
                                std::chrono::seconds(10)));
    // In the file itself, the log folded in.
    kit::Database file(kit::Paths::documents() / "jorvista.sqlite");
    ASSERT_TRUE(file.openExisting());
    auto rs = file.executeQuery("SELECT COUNT(*) FROM jv_videos");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64ForColumnIndex(0), 1);

    // Used again (a test's next case), the service hands writes to a thread anew.
    std::atomic<bool> ran{false};
    service().writeBehind([&] { ran = true; });
    // Blocks until the queue has drained, so ran can be read without racing the write thread.
    service().waitForWritesBehind();
    EXPECT_TRUE(ran.load());
}

}  // namespace
