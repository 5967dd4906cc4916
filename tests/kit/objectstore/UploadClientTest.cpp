/*
 * Tests the upload side of the object store. The first case opens an UploadRecorder folder and
 * checks that each key's record is a file named by the hex MD5 of the key, that writes replace it
 * whole, that unreadable records read as absent, and that a file in place of the folder makes open
 * fail. The second checks that unsafe tokens, keys and hosts make putData call its completion once
 * with an error and no status, and that no progress reaches 1. The third checks
 * UploadResponseInfo's ok() and its dictionary form.
 */
#include <fstream>

#include "kit/base/Digest.h"
#include "kit/objectstore/UploadManager.h"
#include "kit/objectstore/UploadRecorder.h"
#include "kit/testing/AppTest.h"

namespace {

using nlohmann::json;

class UploadClientTest : public kit::testing::AppTest {};

TEST_F(UploadClientTest, RecordsAreNamedByTheKeysDigestAndReplacedWhole) {
    kit::testing::TempDir dir;
    // The nested folder doesn't exist yet; open must create it along with its parent.
    auto folder = dir.path() / "nested" / "CachesQiniu";
    auto opened = kit::UploadRecorder::open(folder);
    ASSERT_TRUE(opened) << opened.error();
    auto recorder = *opened;
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // The key holds a parent step and a space; naming the record by its digest keeps them out of
    // the path.
    const std::string key = "jorv_show/2026/06/../a b.mp4";
    EXPECT_EQ(recorder->recordFile(key), folder / kit::toHex(kit::md5(key)));
    EXPECT_FALSE(recorder->read(key));
    ASSERT_TRUE(recorder->write(key, {{"contexts", {"c1"}}}));
    // The second write replaces the first, so reading returns only its contents.
    ASSERT_TRUE(recorder->write(key, {{"contexts", {"c1", "c2"}}}));
    EXPECT_EQ(recorder->read(key), (json{{"contexts", {"c1", "c2"}}}));
    EXPECT_FALSE(recorder->read("jorv_show/other.mp4"));
    // Only the record itself is left in the folder: no half-written copies.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // A truncated record reads as no record, the same as a missing one.
    std::ofstream(recorder->recordFile(key)) << "[1, 2";
    EXPECT_FALSE(recorder->read(key));
    recorder->remove(key);
    EXPECT_FALSE(std::filesystem::exists(recorder->recordFile(key)));

    // A file where the folder should be.
    std::ofstream(dir.path() / "blocked") << "x";
    auto blocked = kit::UploadRecorder::open(dir.path() / "blocked");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().domain, "kit.objectstore");
    EXPECT_FALSE(blocked.error().description.empty());
}

TEST_F(UploadClientTest, UnsafeTokensKeysAndHostsFailWithoutAConnection) {
    struct Case {
        const char* name;
        std::string host;
        std::string key;
        std::string token;
        const char* domain;
    };
    const Case cases[] = {
        {"line break in the token", "http://127.0.0.1:9/", "a.jpg", "t\r\nX-Evil: 1",
         "kit.objectstore"},
        {"line break in the key", "http://127.0.0.1:9/", "a\n.jpg", "t", "kit.objectstore"},
        {"plain http off loopback", "http://up.example.com/", "a.jpg", "t", "kit.net"},
        {"not http at all", "ftp://127.0.0.1/", "a.jpg", "t", "kit.net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::UploadManager manager({c.host});
        int calls = 0;
        std::vector<double> progress;
        kit::UploadResponseInfo info;
        kit::UploadOption option;
        option.progress = [&](const std::string&, double f) { progress.push_back(f); };
        manager.putData(
            {1, 2, 3}, c.key, c.token,
            [&](const kit::UploadResponseInfo& i, const std::string&, const json&) {
                ++calls;
                info = i;
            },
            option);
        // The completion arrives through the loop; runUntilIdle afterwards gives a second call the
        // chance to show up before calls is checked.
        ASSERT_TRUE(runUntil([&] { return calls > 0; }));
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(info.ok());
        EXPECT_EQ(info.statusCode, 0);
        ASSERT_TRUE(info.error);
        EXPECT_EQ(info.error->domain, c.domain);
        // Progress may be reported, but never as complete.
        for (double f : progress)
            EXPECT_LT(f, 1.0);
    }
}

TEST_F(UploadClientTest, ResponseInformationReadsAsADictionary) {
    kit::UploadResponseInfo info;
    info.statusCode = 200;
    info.requestId = "r1";
    EXPECT_TRUE(info.ok());
    EXPECT_EQ(info.toDictionary(),
              (json{{"status_code", 200}, {"ok", true}, {"request_id", "r1"}}));
    // An error makes the answer no success even with status 200, and the dictionary gains an error
    // entry.
    info.error = kit::Error{"kit.net", -1005, "网络连接已中断"};
    EXPECT_FALSE(info.ok());
    EXPECT_EQ(info.toDictionary()["error"],
              (json{{"domain", "kit.net"}, {"code", -1005}, {"description", "网络连接已中断"}}));
    info.error.reset();
    info.statusCode = 503;
    EXPECT_FALSE(info.ok()) << "a refusal without a text is still no success";
}

}  // namespace
