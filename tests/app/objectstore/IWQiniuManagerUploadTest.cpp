/*
 * Drives the shared upload manager against a scripted peer and checks what reaches the caller and
 * the store. Each test signs in, starts one upload with handlers built from a shared Outcome
 * recorder, and waits for the main loop to end it. It then checks what the handlers recorded, what
 * the peer logged for each path, and what the peer's object store now holds. Peer scripts with
 * times = 1 change a single answer, so later uploads in the same test meet the peer's usual
 * behaviour again.
 */
#include <fstream>

#include "ObjectStoreFixture.h"
#include "kit/base/Paths.h"
#include "kit/image/Image.h"
#include "kit/image/JpegCodec.h"
#include "kit/media/MovieWriter.h"
#include "objectstore/IWQiniuManager.h"

namespace {

using namespace jvtest;
using nlohmann::json;
using Outcome = ObjectStoreTest::Outcome;

// Progress only grows, stays in [0, 1] and ends at exactly 1.
void expectProgressGrowsToOne(const std::vector<std::pair<std::string, double>>& progress,
                              const std::string& key) {
    // Stopping here on an empty list keeps progress.back() below from running on an empty vector.
    ASSERT_FALSE(progress.empty());
    // Starting below zero lets a first report of exactly 0.0 pass the strictly-greater check.
    double last = -1;
    for (const auto& [k, fraction] : progress) {
        EXPECT_EQ(k, key);
        // Strictly greater, so a repeated fraction fails as well as a falling one.
        EXPECT_GT(fraction, last);
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        last = fraction;
    }
    // Exact equality: the last report must be 1.0 itself, not a value close to it.
    EXPECT_EQ(progress.back().second, 1.0);
}

TEST_F(ObjectStoreTest, ARecordedClipGoesUpAndComesBackByteForByte) {
    signInAlice();
    auto clip = home() / "clip.mp4";
    // Frame n gets n * 8 in its first channel, so the 30 frames run from 0 to 232 and stay within
    // a byte.
    auto written = kit::writeMovie(clip, {.width = 160, .height = 120}, 30, [](int n) {
        return kit::solidFrame(160, 120, static_cast<uint8_t>(n * 8), 90, 200);
    });
    ASSERT_TRUE(written) << written.error();
    // The signed-in user's UID is part of the key.
    const std::string key = "jorv_show/2026/06/" + manager().getUID() + ".mp4";

    auto r = std::make_shared<Outcome>();
    manager().uploadFile(clip, IWQiniuManager::kPrivateBucket, key, onProgress(r), onComplete(r),
                         onFailure(r));
    wait(r);
    // value_or gives the streamed message something to print even when no error was recorded.
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    EXPECT_EQ(r->failures, 0);
    EXPECT_EQ(r->key, key);
    EXPECT_TRUE(r->info.ok());
    EXPECT_EQ(r->info.statusCode, 200);
    EXPECT_FALSE(r->info.requestId.empty());
    const auto bytes = readFile(clip);
    EXPECT_EQ(r->response["key"], key);
    // The store's answer must give the size of the file as it is on disk.
    EXPECT_EQ(r->response["fsize"], bytes.size());
    EXPECT_EQ(r->response["hash"].get<std::string>().size(), 40u);
    expectProgressGrowsToOne(r->progress, key);

    // The token was asked for this key in the private bucket, and the object now exists there.
    auto asked = peer.requestsTo(kTokenPath).back().fields;
    // The peer's store numbers this bucket 1, as the hasObject(1, key) check below shows, and the
    // token request carried that number as its type field.
    EXPECT_EQ(asked["key"], key);
    EXPECT_EQ(asked["type"], "1");
    EXPECT_TRUE(peer.objectStore().hasObject(1, key));
    // A round trip: the video address for the key must serve back exactly the bytes that were read
    // from the clip.
    auto url = manager().getVideoUrl(key);
    ASSERT_TRUE(url);
    EXPECT_EQ(download(url->absoluteString()), bytes);
}

TEST_F(ObjectStoreTest, AnAvatarImageGoesUpAsTheBestJpegAndIsPublic) {
    signInAlice();
    kit::Image image(640, 640);
    // A gradient that runs from 0 at x or y = 0 to 255 at 639 makes every row and column
    // different, so JPEG qualities 1.0 and 0.9 encode it to different bytes.
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y,
                           {static_cast<uint8_t>(x * 255 / 639),
                            static_cast<uint8_t>(y * 255 / 639), 128, 255});
    const std::string key = "avatar/" + manager().getUID() + "_large.jpg";
    auto r = std::make_shared<Outcome>();
    manager().uploadImage(image, IWQiniuManager::kPublicBucket, key, onProgress(r), onComplete(r),
                          onFailure(r));
    wait(r);
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    expectProgressGrowsToOne(r->progress, key);

    auto url = manager().getDownUrl(IWQiniuManager::kPublicBucket, key);
    ASSERT_TRUE(url);
    auto served = download(url->absoluteString());
    ASSERT_TRUE(served);
    // Equal to the quality 1.0 encoding and unequal to 0.9, which pins the uploaded bytes to the
    // highest quality.
    EXPECT_EQ(*served, kit::JpegCodec::encode(image, 1.0));
    EXPECT_NE(*served, kit::JpegCodec::encode(image, 0.9));
    auto decoded = kit::JpegCodec::decode(*served);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 640);
    EXPECT_EQ(decoded->pixelHeight(), 640);
}

TEST_F(ObjectStoreTest, ARefusedTokenFailsTheUploadAndStoresNothing) {
    signInAlice();
    const std::string key = "jorv_show/2026/06/refused.mp4";
    // Tokens are dated by the peer's clock, so "expired" is measured against the peer's notion of
    // now.
    const double now = peer.clock().now();
    struct Case {
        const char* name;
        std::string token;
        int64_t code;
    };
    // Two cases are refused with 401 (a token the peer never issued, and one issued 3601 seconds
    // before now) and two with 403 (valid tokens for another key or for the other bucket).
    const Case cases[] = {
        {"forged", "jorvista-peer:forged:e30", 401},
        {"expired", peer.objectStore().uploadToken(1, key, now - 3601), 401},
        {"for another key", peer.objectStore().uploadToken(1, "jorv_show/other.mp4", now), 403},
        {"for another bucket's key", peer.objectStore().uploadToken(2, "avatar/a.jpg", now), 403},
    };
    auto file = makeFile("refused.mp4", 2048, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::PeerScript script;
        // The token path hands out this case's token to the next request only.
        script.fields = {{"uptoken", c.token}};
        script.times = 1;
        peer.script(kTokenPath, script);
        auto r = std::make_shared<Outcome>();
        manager().uploadFile(file, 1, key, onProgress(r), onComplete(r), onFailure(r));
        wait(r);
        EXPECT_EQ(r->completes, 0);
        ASSERT_EQ(r->failures, 1);
        EXPECT_EQ(r->key, key);
        ASSERT_TRUE(r->error);
        // The refusal arrives under the upload error domain, carrying the peer's status as its
        // code.
        EXPECT_EQ(r->error->domain, kit::UploadResponseInfo::kErrorDomain);
        EXPECT_EQ(r->error->code, c.code);
        // A fraction of exactly 1.0 is held back until the store has accepted the object.
        for (const auto& [k, fraction] : r->progress)
            EXPECT_LT(fraction, 1.0) << "a refused upload never reports completion";
        EXPECT_FALSE(peer.objectStore().hasObject(1, key));
    }
}

TEST_F(ObjectStoreTest, FailuresBeforeAndAfterTheBytesReachTheCaller) {
    signInAlice();
    auto file = makeFile("a.mp4", 4096, 2);
    const std::string key = "jorv_show/2026/06/a.mp4";
    auto upload = [&] {
        auto r = std::make_shared<Outcome>();
        manager().uploadFile(file, 1, key, onProgress(r), onComplete(r), onFailure(r));
        wait(r);
        EXPECT_EQ(r->completes, 0);
        EXPECT_EQ(r->failures, 1);
        EXPECT_EQ(r->key, key);
        // value_or returns an empty error when no failure was recorded; the EXPECTs above already
        // flag that case.
        return r->error.value_or(kit::Error{});
    };

    // The token road's error, and nothing sent to the store.
    jvpeer::PeerScript noToken;
    // The token path answers with its own status and message fields, and the caller must get
    // exactly that status and text under the app's error domain.
    noToken.fields = {{"server_status", "401"}, {"server_error", "登录已过期"}};
    noToken.times = 1;
    peer.script(kTokenPath, noToken);
    EXPECT_EQ(upload(), (kit::Error{"cn.jorvista", 401, "登录已过期"}));
    // No request reached the form path, so a failed token stops the upload before any bytes are
    // sent.
    EXPECT_TRUE(peer.requestsTo(kFormPath).empty());

    // A refusal without a text of its own is named by its status.
    jvpeer::PeerScript busy;
    // A 503 with an empty body: the caller still gets the status as its code and a description
    // that is not empty.
    busy.status = 503;
    busy.body = "";
    busy.times = 1;
    peer.script(kFormPath, busy);
    kit::Error error = upload();
    EXPECT_EQ(error.domain, "cn.jorvista");
    EXPECT_EQ(error.code, 503);
    EXPECT_FALSE(error.description.empty());

    // A connection dropped halfway through the body.
    jvpeer::PeerScript dropped;
    // The connection drops mid-body, so the failure arrives under the network domain instead of
    // the upload domain.
    dropped.dropConnection = true;
    dropped.times = 1;
    peer.script(kFormPath, dropped);
    error = upload();
    EXPECT_EQ(error.domain, "kit.net");
    EXPECT_FALSE(peer.objectStore().hasObject(1, key));

    // A file that is not there.
    file = home() / "missing.mp4";
    error = upload();
    EXPECT_EQ(error.domain, kit::UploadResponseInfo::kErrorDomain);
}

// A 200 answer is a stored object only when it names the key sent (and its size, where it
// gives one); anything else fails, with the store's own message when it sent one.
TEST_F(ObjectStoreTest, AnAnswerCountsAsStoredOnlyWhenItNamesTheKeySent) {
    signInAlice();
    auto file = makeFile("b.mp4", 4096, 3);
    const std::string key = "jorv_show/2026/06/b.mp4";
    struct Case {
        const char* name;
        json answer;
        std::optional<std::string> failure;  // the description the caller gets; none: success
    };
    // The first two cases succeed because the size is checked only when the answer gives one. A
    // wrong key or a missing key share one description, a wrong size gets another, and an answer
    // holding only an error field passes its text through unchanged.
    const Case cases[] = {
        {"the key and size sent", {{"key", key}, {"hash", "Fh8x"}, {"fsize", 4096}}, std::nullopt},
        {"the key sent, no size", {{"key", key}, {"hash", "Fh8x"}}, std::nullopt},
        {"another key",
         {{"key", "jorv_show/2026/06/other.mp4"}, {"hash", "Fh8x"}, {"fsize", 4096}},
         "上传服务器没有确认存下这个文件"},
        {"no key at all", json::object(), "上传服务器没有确认存下这个文件"},
        {"another size", {{"key", key}, {"fsize", 4000}}, "上传服务器存下的文件大小不符"},
        {"the store's own message", {{"error", "空间已满"}}, "空间已满"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::PeerScript answer;
        // Only the body is scripted; the status is left to the peer's default.
        answer.body = c.answer.dump();
        answer.times = 1;
        peer.script(kFormPath, answer);
        auto r = std::make_shared<Outcome>();
        manager().uploadFile(file, 1, key, onProgress(r), onComplete(r), onFailure(r));
        wait(r);
        EXPECT_EQ(r->key, key);
        // Success cases skip the failure checks below.
        if (!c.failure) {
            EXPECT_EQ(r->completes, 1);
            EXPECT_EQ(r->failures, 0);
            continue;
        }
        EXPECT_EQ(r->completes, 0);
        ASSERT_EQ(r->failures, 1);
        ASSERT_TRUE(r->error);
        EXPECT_EQ(r->error->description, *c.failure);
        // An answer that is not confirmed must never have reported completion first.
        for (const auto& [k, fraction] : r->progress)
            EXPECT_LT(fraction, 1.0) << "an unconfirmed upload never reports completion";
    }
}

TEST_F(ObjectStoreTest, TheRecordFolderLiesBesideCaches) {
    auto folder = IWQiniuManager::recordFolder();
    // The record folder is a sibling of the caches folder, not a folder inside it.
    EXPECT_EQ(folder.filename(), "CachesQiniu");
    EXPECT_EQ(folder.parent_path(), kit::Paths::caches().parent_path());

    // A folder that cannot be made fails the upload with the recorder's error, before sending.
    signInAlice();
    // A regular file is written where the folder should be, so the folder cannot be created; the
    // temporary stream is closed at the end of the statement.
    std::ofstream(folder) << "in the way";
    auto r = std::make_shared<Outcome>();
    manager().uploadData({1, 2, 3}, 2, "avatar/x_large.jpg", onProgress(r), onComplete(r),
                         onFailure(r));
    wait(r);
    EXPECT_EQ(r->completes, 0);
    ASSERT_EQ(r->failures, 1);
    EXPECT_EQ(r->error->domain, kit::UploadResponseInfo::kErrorDomain);
    // The failure happens before the form request is sent.
    EXPECT_TRUE(peer.requestsTo(kFormPath).empty());
}

TEST_F(ObjectStoreTest, ASlowStoreShowsSeveralProgressSteps) {
    signInAlice();
    // 3 << 20 is 3 MiB, large enough for a 12 MiB/s read rate to spread the body over several
    // progress reports.
    auto file = makeFile("slow.mp4", 3 << 20, 3);
    jvpeer::PeerScript slow;
    slow.readRate = 12 << 20;  // about a quarter of a second for the whole body
    peer.script(kFormPath, slow);
    const std::string key = "jorv_show/2026/06/slow.mp4";
    auto r = std::make_shared<Outcome>();
    manager().uploadFile(file, 1, key, onProgress(r), onComplete(r), onFailure(r));
    wait(r);
    ASSERT_EQ(r->completes, 1) << r->error.value_or(kit::Error{});
    expectProgressGrowsToOne(r->progress, key);
    EXPECT_GE(r->progress.size(), 4u);
    // The form request's size field is the decimal byte count, here 3145728.
    EXPECT_EQ(peer.requestsTo(kFormPath).back().fields["size"], std::to_string(3 << 20));
}

}  // namespace
