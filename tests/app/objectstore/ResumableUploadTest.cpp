/*
 * Tests the resumable path with a 10 MiB file sent as block requests at offsets 0, 4 MiB and 8
 * MiB, followed by one join request. When a block connection drops, a record in the record folder,
 * named by the hex MD5 of the key, keeps the finished blocks. The next upload of the same key
 * resumes from that record. Fixture SetUp signs in and writes the seed-42 file; upload() runs one
 * uploadFile to its end.
 */
#include <fstream>
#include <iterator>

#include "ObjectStoreFixture.h"
#include "kit/base/Digest.h"
#include "objectstore/IWQiniuManager.h"

namespace {

using namespace jvtest;
using nlohmann::json;
using Outcome = ObjectStoreTest::Outcome;

constexpr size_t kMiB = 1 << 20;

class ResumableUploadTest : public ObjectStoreTest {
protected:
    void SetUp() override {
        ObjectStoreTest::SetUp();
        signInAlice();
        file = makeFile("long.mp4", 10 * kMiB, 42);
    }

    std::shared_ptr<Outcome> upload() {
        auto r = std::make_shared<Outcome>();
        manager().uploadFile(file, 1, key, onProgress(r), onComplete(r), onFailure(r));
        wait(r);
        return r;
    }

    void cutAfterTwoBlocks() {
        jvpeer::PeerScript cut;
        // The first two block requests pass; the third has its connection dropped, once only.
        cut.skip = 2;
        cut.times = 1;
        cut.dropConnection = true;
        peer.script(kBlocksPath, cut);
    }

    // Must match the name the manager gives a key's record: the hex MD5 of the key inside the
    // record folder.
    std::filesystem::path recordFile() const {
        return IWQiniuManager::recordFolder() / kit::toHex(kit::md5(key));
    }

    std::vector<std::string> offsetsSent() const {
        std::vector<std::string> out;
        // at() throws if a block request arrives without an offset field.
        for (const auto& r : peer.requestsTo(kBlocksPath))
            out.push_back(r.fields.at("offset"));
        return out;
    }

    const std::string key = "jorv_show/2026/06/long.mp4";
    std::filesystem::path file;
};

TEST_F(ResumableUploadTest, ACutUploadResumesFromItsLastWholeBlock) {
    cutAfterTwoBlocks();
    auto first = upload();
    ASSERT_EQ(first->failures, 1);
    EXPECT_EQ(first->completes, 0);
    EXPECT_EQ(first->error->domain, "kit.net");
    // 4194304 and 8388608 are 4 MiB and 8 MiB, so the blocks are 4 MiB and the last one holds the
    // remaining 2 MiB. The third offset is logged because its request was sent before the
    // connection dropped.
    EXPECT_EQ(offsetsSent(), (std::vector<std::string>{"0", "4194304", "8388608"}));
    EXPECT_TRUE(peer.requestsTo(kFilesPath).empty());
    EXPECT_FALSE(peer.objectStore().hasObject(1, key));

    // The record names the key by its digest, holds the two whole blocks and never the token.
    std::ifstream in(recordFile());
    ASSERT_TRUE(in) << "no record at " << recordFile();
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json record = json::parse(text);
    // Two contexts: one for each block the store acknowledged before the cut.
    EXPECT_EQ(record["contexts"].size(), 2u);
    EXPECT_EQ(record["size"], 10 * kMiB);
    // The record must not contain the text that the peer's upload tokens carry.
    EXPECT_EQ(text.find("jorvista-peer"), std::string::npos) << text;

    // Clearing the log lets offsetsSent() see only the resumed upload.
    peer.clearRequests();
    auto second = upload();
    ASSERT_EQ(second->completes, 1) << second->error.value_or(kit::Error{});
    EXPECT_EQ(offsetsSent(), (std::vector<std::string>{"8388608"}));
    ASSERT_EQ(peer.requestsTo(kFilesPath).size(), 1u);
    // The join still names all three blocks, including the two sent by the earlier upload.
    EXPECT_EQ(peer.requestsTo(kFilesPath)[0].fields.at("blocks"), "3");
    EXPECT_EQ(second->response["fsize"], 10 * kMiB);
    // Progress of the resumed upload starts from where the record left it.
    ASSERT_GE(second->progress.size(), 2u);
    EXPECT_EQ(second->progress[0].second, 0.0);
    // 8 of the 10 MiB were already stored, so the first step after 0.0 should be at about 0.8;
    // 0.79 leaves slack for rounding.
    EXPECT_GE(second->progress[1].second, 0.79);
    EXPECT_EQ(second->progress.back().second, 1.0);

    auto url = manager().getVideoUrl(key);
    ASSERT_TRUE(url);
    EXPECT_EQ(download(url->absoluteString()), readFile(file));
    // A successful upload removes the record, and the peer keeps no orphan blocks.
    EXPECT_FALSE(std::filesystem::exists(recordFile())) << "a whole object needs no record";
    EXPECT_EQ(peer.uploads().pendingBlockCount(), 0u);
}

TEST_F(ResumableUploadTest, AWholeUploadGoesInThreeBlocksWithGrowingProgress) {
    auto r = upload();
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    // With no script in place, all three blocks go out in order.
    EXPECT_EQ(offsetsSent(), (std::vector<std::string>{"0", "4194304", "8388608"}));
    double last = -1;
    for (const auto& [k, fraction] : r->progress) {
        EXPECT_GT(fraction, last);
        last = fraction;
    }
    EXPECT_EQ(last, 1.0);
    EXPECT_GE(r->progress.size(), 4u);
    EXPECT_TRUE(peer.objectStore().hasObject(1, key));
}

// The join's answer must name the key sent and the whole size; one that does not is no stored
// object, and the upload fails with what the store did not confirm.
TEST_F(ResumableUploadTest, AJoinThatDoesNotConfirmTheObjectFails) {
    struct Case {
        const char* name;
        json answer;
        const char* failure;
    };
    // The join answer names either another key or only 4 MiB of the 10, and each has its own
    // description.
    const Case cases[] = {
        {"another key",
         {{"key", "jorv_show/2026/06/other.mp4"}, {"fsize", 10 * kMiB}},
         "上传服务器没有确认存下这个文件"},
        {"a part of the size", {{"key", key}, {"fsize", 4 * kMiB}}, "上传服务器存下的文件大小不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::PeerScript join;
        join.body = c.answer.dump();
        join.times = 1;
        // The join is scripted once per case, so each case's upload sends its blocks again and
        // meets the scripted join.
        peer.script(kFilesPath, join);
        auto r = upload();
        EXPECT_EQ(r->completes, 0);
        ASSERT_EQ(r->failures, 1);
        ASSERT_TRUE(r->error);
        EXPECT_EQ(r->error->description, c.failure);
        // A join naming another key must not leave an object stored under that key.
        EXPECT_FALSE(peer.objectStore().hasObject(1, "jorv_show/2026/06/other.mp4"));
    }
    // With the scripts used up, a plain upload of the same file still succeeds.
    auto r = upload();
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    EXPECT_TRUE(peer.objectStore().hasObject(1, key));
}

TEST_F(ResumableUploadTest, ARecordIsDroppedWhenItNoLongerFits) {
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"the file changed",
         [this] {
             // New bytes from seed 43, and a write time moved 5 s later, so both the content and
             // the time differ from what the record saw.
             file = makeFile("long.mp4", 10 * kMiB, 43);
             std::filesystem::last_write_time(
                 file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
         }},
        {"the record is damaged", [this] { std::ofstream(recordFile()) << "{\"contexts\": 3"; }},
        {"the store forgot the blocks",
         [this] {
             jvpeer::PeerScript forgot;
             forgot.status = 404;
             forgot.body = R"({"error":"no such block"})";
             forgot.times = 1;
             peer.script(kFilesPath, forgot);
             // This upload resumes from the record, and the join then answers 404. The upload must
             // fail with that code and delete the record, so the upload after it starts from
             // scratch.
             auto r = upload();
             EXPECT_EQ(r->failures, 1);
             EXPECT_EQ(r->error->code, 404);
             EXPECT_FALSE(std::filesystem::exists(recordFile()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the seed-42 file, so the first case's changed file does not
        // carry over.
        file = makeFile("long.mp4", 10 * kMiB, 42);
        cutAfterTwoBlocks();
        // The cut upload fails and leaves a record for the case to spoil.
        EXPECT_EQ(upload()->failures, 1);
        c.between();
        peer.clearRequests();
        auto r = upload();
        ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
        // A record that no longer fits is dropped, so all three blocks are sent again.
        EXPECT_EQ(offsetsSent(), (std::vector<std::string>{"0", "4194304", "8388608"}));
        auto url = manager().getVideoUrl(key);
        ASSERT_TRUE(url);
        EXPECT_EQ(download(url->absoluteString()), readFile(file));
        // Clearing the scripts keeps any case's unused script from reaching the next case.
        peer.clearScripts();
    }
}

}  // namespace
