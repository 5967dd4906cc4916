/*
 * Tests IWQiniuManager's multi-entry uploads. uploadFiles, uploadDatas and uploadImages each take
 * a map from key to content and send the entries one after another in the map's order. Each
 * reports progress per key with its one-based number and an overall fraction, then calls either
 * the completion with a response entry per key or the failure callback once. Each entry asks for
 * its own upload token before it is sent, and a failing entry stops the rest. SequenceTest signs
 * Alice in before each test, clips writes files, and run uploads them to bucket 1 and waits for
 * one callback.
 */
#include "ObjectStoreFixture.h"
#include "kit/image/JpegCodec.h"
#include "net/IWHttpService.h"
#include "objectstore/IWQiniuManager.h"
#include "objectstore/IWQiniuUpHelper.h"

namespace {

using namespace jvtest;
using nlohmann::json;
using Outcome = ObjectStoreTest::Outcome;

class SequenceTest : public ObjectStoreTest {
protected:
    void SetUp() override {
        ObjectStoreTest::SetUp();
        signInAlice();
    }

    // Clip i is size + i bytes, so the files differ and each recorded fsize can be matched. With
    // fewer than ten clips the keys sort by index.
    std::map<std::string, std::filesystem::path> clips(int count, size_t size = 2048) {
        std::map<std::string, std::filesystem::path> files;
        for (int i = 0; i < count; ++i) {
            std::string key = "jorv_show/2026/06/clip" + std::to_string(i) + ".mp4";
            files[key] = makeFile("clip" + std::to_string(i) + ".mp4", size + i, 10 + i);
        }
        return files;
    }

    // Returns a copy of the outcome after wait has checked that exactly one callback ran.
    Outcome run(const std::map<std::string, std::filesystem::path>& files) {
        auto r = std::make_shared<Outcome>();
        manager().uploadFiles(files, 1, onMultiProgress(r), onMultiComplete(r), onFailure(r));
        wait(r);
        return *r;
    }
};

TEST_F(SequenceTest, OneFileReportsNumberOneAndCompletesWithItsEntry) {
    // 1 << 20 bytes, the fsize the response entry must report.
    auto files = clips(1, 1 << 20);
    const std::string key = files.begin()->first;
    Outcome r = run(files);
    ASSERT_EQ(r.completes, 1) << r.error.value_or(kit::Error{});
    EXPECT_EQ(r.failures, 0);
    ASSERT_FALSE(r.multiProgress.empty());
    double last = -1;
    // With one file the overall fraction equals the file's own fraction, and it must rise strictly
    // from 0 to 1.
    for (const auto& [k, number, file, total] : r.multiProgress) {
        EXPECT_EQ(k, key);
        EXPECT_EQ(number, 1);
        EXPECT_EQ(file, total) << "one file: the whole is the file";
        EXPECT_GT(total, last);
        last = total;
    }
    EXPECT_EQ(std::get<3>(r.multiProgress.front()), 0.0);
    EXPECT_EQ(last, 1.0);
    ASSERT_EQ(r.response.size(), 1u);
    const json& entry = r.response[key];
    EXPECT_EQ(entry["key"], key);
    EXPECT_EQ(entry["fsize"], 1u << 20);
    // Each entry also carries the upload's response info under kResponseInfoKey.
    EXPECT_EQ(entry[IWQiniuManager::kResponseInfoKey]["status_code"], 200);
    EXPECT_EQ(entry[IWQiniuManager::kResponseInfoKey]["ok"], true);
    // The helper is idle again once the sequence has completed.
    EXPECT_FALSE(IWQiniuUpHelper::sharedInstance().isUploading());
}

TEST_F(SequenceTest, ThreeFilesAllSucceedOneAfterAnother) {
    auto files = clips(3);
    Outcome r = run(files);
    ASSERT_EQ(r.completes, 1) << r.error.value_or(kit::Error{});
    EXPECT_EQ(r.failures, 0);
    ASSERT_EQ(r.response.size(), 3u);
    for (const auto& [key, file] : files) {
        SCOPED_TRACE(key);
        EXPECT_EQ(r.response[key]["fsize"], std::filesystem::file_size(file));
        EXPECT_TRUE(peer.objectStore().hasObject(1, key));
    }
    // Each file had a token of its own, and the positions and overall fractions follow the
    // map's order: file n spans [(n - 1) / 3, n / 3].
    EXPECT_EQ(peer.requestsTo(kTokenPath).size(), 3u);
    std::vector<std::string> keys;
    for (const auto& [key, file] : files)
        keys.push_back(key);
    double last = -1;
    int64_t lastNumber = 1;
    for (const auto& [k, number, file, total] : r.multiProgress) {
        ASSERT_GE(number, lastNumber);
        ASSERT_LE(number, 3);
        lastNumber = number;
        EXPECT_EQ(k, keys[static_cast<size_t>(number - 1)]);
        // Overall fraction = (number − 1 + file fraction) / 3. For example, file 2 half done gives
        // (1 + 0.5) / 3 = 0.5.
        EXPECT_DOUBLE_EQ(total, (static_cast<double>(number) - 1 + file) / 3);
        EXPECT_GE(total, last);
        last = total;
    }
    EXPECT_EQ(lastNumber, 3);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_FALSE(IWQiniuUpHelper::sharedInstance().isUploading());

    // The server takes a show of the uploaded clips, and refuses one whose clip never went up.
    auto publish = [&](const std::vector<std::string>& videos) {
        json list = json::array();
        for (const auto& video : videos)
            list.push_back({{"video", video}, {"lat", 30.25}, {"lng", 120.15}});
        int64_t id = 0;
        bool done = false;
        IWHttpService::sharedInstance().pubJorvShow(
            {{"videos_json", list.dump()}, {"show_intro", "湖边"}},
            [&](int64_t identifier, std::optional<kit::Error>) {
                id = identifier;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return id;
    };
    EXPECT_GT(publish(keys), 0);
    EXPECT_EQ(publish({"jorv_show/2026/06/never.mp4"}), IWHttpService::kFailedIdentifier);
}

TEST_F(SequenceTest, TheSecondOfThreeFailingStopsTheSequence) {
    auto files = clips(3);
    auto keys = std::vector<std::string>();
    for (const auto& [key, file] : files)
        keys.push_back(key);
    // Lets the first form upload through, then fails exactly the next one with a 500 and a JSON
    // error body.
    jvpeer::PeerScript second;
    second.skip = 1;
    second.times = 1;
    second.status = 500;
    second.body = R"({"error":"store unavailable"})";
    peer.script(kFormPath, second);

    Outcome r = run(files);
    EXPECT_EQ(r.completes, 0);
    ASSERT_EQ(r.failures, 1);
    EXPECT_EQ(r.key, keys[1]);
    // The error takes the upload domain, the HTTP status and the text of the body's error field.
    EXPECT_EQ(r.error,
              (kit::Error{kit::UploadResponseInfo::kErrorDomain, 500, "store unavailable"}));
    // The first stays in the store; the third was never asked for nor sent.
    EXPECT_TRUE(peer.objectStore().hasObject(1, keys[0]));
    EXPECT_FALSE(peer.objectStore().hasObject(1, keys[2]));
    // Two form posts and two token requests: the sequence halts before asking a token for the
    // third file.
    EXPECT_EQ(peer.requestsTo(kFormPath).size(), 2u);
    EXPECT_EQ(peer.requestsTo(kTokenPath).size(), 2u);
    for (const auto& progress : r.multiProgress)
        EXPECT_NE(std::get<0>(progress), keys[2]);
    EXPECT_FALSE(IWQiniuUpHelper::sharedInstance().isUploading());
}

TEST_F(SequenceTest, AnEmptySequenceCompletesAtOnceWithNothing) {
    auto r = std::make_shared<Outcome>();
    manager().uploadFiles({}, 1, onMultiProgress(r), onMultiComplete(r), onFailure(r));
    // Both empty calls complete with an empty response and no progress, and no token is requested.
    // An idle run is enough to deliver them.
    manager().uploadDatas({}, 2, onMultiProgress(r), onMultiComplete(r), onFailure(r));
    runUntilIdle();
    EXPECT_EQ(r->completes, 2);
    EXPECT_EQ(r->response, json::object());
    EXPECT_TRUE(r->multiProgress.empty());
    EXPECT_TRUE(peer.requestsTo(kTokenPath).empty());
}

TEST_F(SequenceTest, TwoSequencesNeverDeliverToEachOther) {
    jvpeer::PeerScript slow;
    // Slows the first form upload only, so the second sequence starts while the first is still
    // sending.
    slow.readRate = 4 << 20;
    slow.times = 1;
    peer.script(kFormPath, slow);
    auto first = clips(2, 512 << 10);
    std::map<std::string, std::vector<uint8_t>> second = {{"avatar/b_large.jpg", {1, 2, 3}}};
    auto a = std::make_shared<Outcome>();
    auto b = std::make_shared<Outcome>();
    manager().uploadFiles(first, 1, onMultiProgress(a), onMultiComplete(a), onFailure(a));
    manager().uploadDatas(second, 2, onMultiProgress(b), onMultiComplete(b), onFailure(b));
    // Both sequences are under way at this point.
    EXPECT_TRUE(IWQiniuUpHelper::sharedInstance().isUploading());
    wait(a);
    wait(b);
    EXPECT_EQ(a->completes, 1);
    EXPECT_EQ(b->completes, 1);
    EXPECT_EQ(a->failures + b->failures, 0);
    ASSERT_EQ(a->response.size(), 2u);
    for (const auto& [key, file] : first)
        EXPECT_TRUE(a->response.contains(key));
    ASSERT_EQ(b->response.size(), 1u);
    EXPECT_TRUE(b->response.contains("avatar/b_large.jpg"));
    // Each sequence's progress names only its own keys.
    for (const auto& p : a->multiProgress)
        EXPECT_TRUE(first.count(std::get<0>(p)));
    for (const auto& p : b->multiProgress)
        EXPECT_EQ(std::get<0>(p), "avatar/b_large.jpg");
    EXPECT_FALSE(IWQiniuUpHelper::sharedInstance().isUploading());
}

TEST_F(SequenceTest, ImagesGoUpAsJpegsUnderTheirKeys) {
    kit::Image red(64, 48), blue(32, 32);
    red.fill({220, 20, 20, 255});
    blue.fill({20, 20, 220, 255});
    std::map<std::string, std::shared_ptr<const kit::Image>> images = {
        {"avatar/red_large.jpg", std::make_shared<kit::Image>(red)},
        {"avatar/blue_large.jpg", std::make_shared<kit::Image>(blue)}};
    auto r = std::make_shared<Outcome>();
    manager().uploadImages(images, 2, onMultiProgress(r), onMultiComplete(r), onFailure(r));
    wait(r);
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    for (const auto& [key, image] : images) {
        SCOPED_TRACE(key);
        auto url = manager().getDownUrl(2, key);
        ASSERT_TRUE(url);
        // The stored bytes equal the image encoded as JPEG at quality 1.0.
        EXPECT_EQ(download(url->absoluteString()), kit::JpegCodec::encode(*image, 1.0));
    }

    // An image that cannot be encoded fails its key and sends nothing.
    peer.clearRequests();
    auto failed = std::make_shared<Outcome>();
    // A default-constructed image cannot be encoded, so its key fails before any token is
    // requested.
    manager().uploadImages({{"avatar/empty_large.jpg", std::make_shared<kit::Image>()}}, 2,
                           onMultiProgress(failed), onMultiComplete(failed), onFailure(failed));
    runUntilIdle();
    EXPECT_EQ(failed->failures, 1);
    EXPECT_EQ(failed->key, "avatar/empty_large.jpg");
    EXPECT_TRUE(peer.requestsTo(kTokenPath).empty());
}

}  // namespace
