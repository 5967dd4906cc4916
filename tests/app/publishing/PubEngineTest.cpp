/*
 * Tests the clip publishing engine against a local peer server. Clips are written as real movie
 * files with rows in the clip table, uploaded one file at a time, given storage keys that are
 * written back to their rows, and then registered as a show or travel note with a JSON list of the
 * clips. SetUp seeds and starts the peer, points the object store and the app at it, and signs
 * alice in before any engine is made. The upload and send helpers turn the engine's callbacks into
 * a shared Answer and spin the run loop until a result arrives. Peer scripts and a table trigger
 * force failures at chosen steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "publishing/IWJorvShowPubEngine.h"
#include "storage/IWDBService.h"
#include "tests/support/NumberedMovie.h"
#include "tests/support/PointAppAt.h"
#include "tests/support/SignIn.h"
#include "ui/JsonDateInstaller.h"

namespace jvtest {
namespace {

using nlohmann::json;
using Engine = IWJorvShowPubEngine;

// Paths the peer records requests under; clipsSent reads the last request to one of the two
// registration paths, and the upload path counts file uploads.
constexpr const char* kShowPath = "api/jorv/jorv_show/pub_jorv_show";
constexpr const char* kTravelsPath = "api/jorv/travels/pub_travels";
constexpr const char* kUploadPath = "upload/";

// What one call of the engine answered, and the progress it reported on the way.
struct Answer {
    // Every progress report in the order it came; tests collapse repeated counts before comparing.
    std::vector<Engine::UploadProgress> progress;
    // Stays empty until the completion callback runs, which is what ended() and the run loop wait
    // for.
    std::optional<kit::Result<int64_t>> result;
    bool ended() const { return result.has_value(); }
    // True only for an engine error with this code; a success, or a server error in another
    // domain, gives false.
    bool failedWith(int64_t code) const {
        return result && !*result && result->error().domain == Engine::kErrorDomain &&
               result->error().code == code;
    }
};

// The engine against a started peer (alice signed in, two tracks of music), with real clip
// files and rows in the clip table of the test's app home.
class PubEngineTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        IWInstallJsonDateConversion();
        // The peer's clock is seeded from the test clock so both sides agree on the time; the user
        // and OAuth client seeded here are what signIn below needs.
        peer.seed({{"now", clock().now().timeIntervalSince1970()},
                   {"clients",
                    {{{"client_id", IWConfig::oauthClientId()},
                      {"client_secret", IWConfig::oauthClientSecret()}}}},
                   {"users",
                    {{{"uid", "u-alice"},
                      {"id", 1001},
                      {"username", "alice"},
                      {"password", "correct horse"},
                      {"status", 1}}}},
                   {"bk_music",
                    {{{"bk_id", 11}, {"bk_name", "湖上"}, {"bk_url", "music/11.mp3"}},
                     {{"bk_id", 12}, {"bk_name", "晚钟"}, {"bk_url", "music/12.mp3"}}}}});
        peer.start();
        // Pointing the store and the app at the peer comes after start().
        jvtest::pointObjectStoreAt(peer);
        jvtest::pointAppAt(peer);
        signIn("alice", "correct horse");
    }
    void TearDown() override {
        // The peer stops before the app's own teardown.
        peer.stop();
        AppTest::TearDown();
    }

    // A recorded clip: a real MP4 in the clip folder and its row; its id.
    int64_t recordClip(const std::string& name, std::optional<std::pair<double, double>> place,
                       std::optional<std::string> key = std::nullopt) {
        // A real movie file, so the upload sends real bytes that the first test compares with the
        // stored object.
        writeNumberedMovie(IWVideoManagerEngine::getVideoDocument() / name, 64, 48, 10, 5);
        IWDBJvVideos row;
        row.video_name = name;
        row.create_time = clock().now();
        if (place) {
            row.lat = place->first;
            row.lng = place->second;
        }
        // A given key makes the row look already uploaded, with bucket 1.
        if (key) {
            row.qn_key = key;
            row.qn_bucket = 1;
        }
        const int64_t id = IWVideoManagerEngine().insert(row);
        // EXPECT rather than ASSERT, since this helper returns a value.
        EXPECT_GT(id, 0);
        return id;
    }
    // The copies carry only ids, so they start without keys even when the table row has one, as
    // the second test relies on.
    static std::vector<IWDBJvVideos> rows(const std::vector<int64_t>& ids) {
        std::vector<IWDBJvVideos> out;
        for (int64_t id : ids) {
            IWDBJvVideos clip;
            clip.video_id = id;  // the engine reads the rest from the table
            out.push_back(clip);
        }
        return out;
    }
    // Read fresh from the table, so it shows what was stored rather than the engine's copies.
    static std::optional<IWDBJvVideos> stored(int64_t id) {
        return IWVideoManagerEngine().getVideo(id);
    }
    // true adds a trigger that aborts every update of a clip row, false drops it; the result says
    // whether the statement ran, so each switch is asserted.
    static bool refuseRowUpdates(bool refuse) {
        return IWDBService::sharedInstance()
            .db()
            ->database()
            .executeStatements(refuse ? "CREATE TRIGGER refuse_key BEFORE UPDATE ON jv_videos "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                                      : "DROP TRIGGER refuse_key")
            .ok();
    }
    static std::vector<uint8_t> bytesOf(const std::filesystem::path& file) {
        // Read as binary; a file that cannot be opened yields an empty vector.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::shared_ptr<Answer> upload(Engine& engine) {
        // Shared with the callbacks the engine holds, so they never write into a destroyed frame.
        auto answer = std::make_shared<Answer>();
        engine.uploadClips(
            [answer](const Engine::UploadProgress& p) { answer->progress.push_back(p); },
            [answer](kit::Result<int64_t> r) { answer->result = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return answer->ended(); })) << "the upload did not end";
        return answer;
    }
    std::shared_ptr<Answer> send(Engine& engine, const std::string& intro,
                                 std::optional<int64_t> bkId = std::nullopt) {
        auto answer = std::make_shared<Answer>();
        engine.send(intro, bkId,
                    [answer](kit::Result<int64_t> r) { answer->result = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return answer->ended(); })) << "the request did not end";
        return answer;
    }
    // The null JSON when nothing was sent to the path; at() throws if the request has no
    // videos_json field.
    json clipsSent(const std::string& path = kShowPath) const {
        auto sent = peer.requestsTo(path);
        if (sent.empty()) return json();
        return json::parse(sent.back().fields.at("videos_json"));
    }

    jvpeer::Peer peer;
};

TEST_F(PubEngineTest, NewClipsGoUpOneAfterAnotherAndTheShowListsThemInStripOrder) {
    // Two clips with a place and one without, to check that lat and lng are left out.
    const std::vector<int64_t> ids = {recordClip("a.mp4", {{30.2590, 120.1388}}),
                                      recordClip("b.mp4", {{30.2465, 120.1500}}),
                                      recordClip("c.mp4", std::nullopt)};
    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows(ids));
    // One subtitle kept verbatim, one of blanks only, and one null, each treated differently in
    // the sent list.
    engine->setSubtitles({{ids[0], std::string("  断桥\n残雪  ")},
                          {ids[1], std::string(" \n\t ")},
                          {ids[2], std::nullopt}});

    auto up = upload(*engine);
    ASSERT_TRUE(*up->result) << up->result->error();
    EXPECT_EQ(up->result->value(), 3);
    ASSERT_FALSE(up->progress.empty());
    EXPECT_EQ(up->progress.front().done, 0) << "the count starts before the first file";
    EXPECT_EQ(up->progress.front().all, 3);
    // Reports that repeat a count are collapsed: for example 0, 0, 1, 2, 2, 3 becomes 0, 1, 2, 3,
    // which shows the files going up one at a time.
    std::vector<int64_t> counts;
    for (const auto& p : up->progress)
        if (counts.empty() || counts.back() != p.done) counts.push_back(p.done);
    EXPECT_EQ(counts, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 3u);

    // A key is a fixed folder under jorv_show followed by any file name ending in .mp4.
    const std::regex keyShape(R"(jorv_show/2026/06/[^/]+\.mp4)");
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        auto row = stored(ids[i]);
        ASSERT_TRUE(row && row->qn_key);
        EXPECT_TRUE(std::regex_match(*row->qn_key, keyShape)) << *row->qn_key;
        EXPECT_EQ(row->qn_bucket, 1);
        EXPECT_EQ(engine->videos()[i].qn_key, row->qn_key);
        // The object stored under the key must equal the local file byte for byte.
        auto object = peer.media().body(jvpeer::MediaLibrary::Host::Secondary, *row->qn_key);
        ASSERT_TRUE(object);
        EXPECT_EQ(*object->bytes,
                  bytesOf(IWVideoManagerEngine::getVideoDocument() / *row->video_name));
    }

    auto sent = send(*engine, "西湖的早晨");
    ASSERT_TRUE(*sent->result) << sent->result->error();
    EXPECT_GT(sent->result->value(), 0);
    auto request = peer.requestsTo(kShowPath).at(0);
    EXPECT_EQ(request.fields.at("show_intro"), "西湖的早晨");
    // With no bkId the field is left out rather than sent empty.
    EXPECT_FALSE(request.fields.count("bk_id"));
    const json clips = clipsSent();
    ASSERT_EQ(clips.size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(clips[i]["video"], *stored(ids[i])->qn_key) << i;
    EXPECT_EQ(clips[0]["video_subtitle"], "  断桥\n残雪  ") << "verbatim, blanks included";
    EXPECT_FALSE(clips[1].contains("video_subtitle")) << "only blanks";
    EXPECT_FALSE(clips[2].contains("video_subtitle")) << "the null marker";
    EXPECT_DOUBLE_EQ(clips[1]["lat"].get<double>(), 30.2465);
    EXPECT_DOUBLE_EQ(clips[1]["lng"].get<double>(), 120.1500);
    EXPECT_FALSE(clips[2].contains("lat")) << "made without a fix";
}

TEST_F(PubEngineTest, AClipThatHoldsAKeyIsNotUploadedAgain) {
    // The first clip went up in an earlier attempt.
    const int64_t first = recordClip("a.mp4", {{30.25, 120.14}});
    // An earlier engine uploads the first clip, so only its table row holds a key.
    auto earlier = Engine::create(Engine::Target::show);
    earlier->setVideos(rows({first}));
    ASSERT_TRUE(*upload(*earlier)->result);
    const auto firstKey = stored(first)->qn_key;
    const int64_t second = recordClip("b.mp4", {{30.26, 120.15}});

    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows({first, second}));  // the strip's copies hold no key; the rows do
    auto up = upload(*engine);
    ASSERT_TRUE(*up->result);
    EXPECT_EQ(up->result->value(), 1);
    ASSERT_FALSE(up->progress.empty());
    // The clip that already has a key counts as done, so the count starts at 1 of 2.
    EXPECT_EQ(up->progress.front().done, 1);
    EXPECT_EQ(up->progress.front().all, 2);
    // One request from the earlier attempt and one now: the keyed clip is not sent again.
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 2u) << "one file, once each";

    // Every clip holds its key now: nothing to upload, no progress.
    auto again = upload(*engine);
    ASSERT_TRUE(*again->result);
    EXPECT_EQ(again->result->value(), 0);
    EXPECT_TRUE(again->progress.empty());
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 2u);

    // An empty intro still registers.
    ASSERT_TRUE(*send(*engine, "")->result);
    const json clips = clipsSent();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]["video"], *firstKey);
    EXPECT_EQ(clips[1]["video"], *stored(second)->qn_key);
}

TEST_F(PubEngineTest, AFailedUploadTakesTheKeysOfTheWholeAttemptOffItsClips) {
    const std::vector<int64_t> ids = {recordClip("a.mp4", {{30.25, 120.14}}),
                                      recordClip("b.mp4", {{30.26, 120.15}})};
    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows(ids));
    // The first upload passes and the second is answered with 500, once only, so the retry below
    // succeeds.
    jvpeer::PeerScript refuse;
    refuse.status = 500;
    refuse.body = R"({"error":"refused"})";
    refuse.times = 1;
    refuse.skip = 1;  // the second file
    peer.script(kUploadPath, refuse);

    auto up = upload(*engine);
    EXPECT_TRUE(up->failedWith(Engine::kUploadFailed));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // The clip that did go up also loses its key, in memory and in its row.
        EXPECT_FALSE(engine->videos()[i].qn_key);
        EXPECT_FALSE(engine->videos()[i].qn_bucket);
        EXPECT_FALSE(stored(ids[i])->qn_key);
    }

    // The next attempt sends both again.
    auto retry = upload(*engine);
    ASSERT_TRUE(*retry->result);
    EXPECT_EQ(retry->result->value(), 2);
    // Two requests from the failed attempt plus two from the retry.
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 4u);
}

// The object is in the store, but the clip's row will not take its key. Nothing may be
// registered while a row does not know its clip was uploaded: the attempt fails with its own
// code, the key stays in memory so the file is not sent again, and the next send writes it
// first.
TEST_F(PubEngineTest, ARowThatWillNotTakeItsKeyHoldsTheShowBackUntilItDoes) {
    const std::vector<int64_t> ids = {recordClip("a.mp4", {{30.25, 120.14}}),
                                      recordClip("b.mp4", {{30.26, 120.15}})};
    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows(ids));
    // From here every update of a clip row is aborted until the trigger is dropped.
    ASSERT_TRUE(refuseRowUpdates(true));

    auto up = upload(*engine);
    EXPECT_TRUE(up->failedWith(Engine::kKeysNotStored));
    // Both files went up even though neither row took its key.
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 2u);
    EXPECT_EQ(engine->unstoredKeys(), (std::set<int64_t>{ids[0], ids[1]}));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(engine->videos()[i].qn_key) << "the object is in the store under it";
        EXPECT_FALSE(stored(ids[i])->qn_key);
    }

    auto refused = send(*engine, "断桥");
    EXPECT_TRUE(refused->failedWith(Engine::kKeysNotStored));
    EXPECT_TRUE(peer.requestsTo(kShowPath).empty()) << "registered with rows that lack keys";

    // The table takes rows again: no file goes up twice, the rows get their keys, then the
    // show is registered.
    ASSERT_TRUE(refuseRowUpdates(false));
    // Nothing is uploaded again: the keys held in memory mark both clips as sent.
    auto nothing = upload(*engine);
    ASSERT_TRUE(*nothing->result);
    EXPECT_EQ(nothing->result->value(), 0);
    // The send writes the held keys into the rows before it registers the show.
    auto sent = send(*engine, "断桥");
    ASSERT_TRUE(*sent->result) << sent->result->error();
    EXPECT_TRUE(engine->unstoredKeys().empty());
    EXPECT_EQ(peer.requestsTo(kUploadPath).size(), 2u);
    const json clips = clipsSent();
    ASSERT_EQ(clips.size(), 2u);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored(ids[i])->qn_key, engine->videos()[i].qn_key);
        EXPECT_EQ(clips[i]["video"], *engine->videos()[i].qn_key);
    }
}

TEST_F(PubEngineTest, TheRequestsFailuresAndTheMusicField) {
    const int64_t id = recordClip("a.mp4", {{30.25, 120.14}});
    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows({id}));
    ASSERT_TRUE(*upload(*engine)->result);

    bool listed = false;
    // An ASSERT in this lambda returns only from the lambda; listed is already set, so the wait
    // below still ends.
    engine->loadMusicList([&](kit::Result<IWRespBkMusicList> list) {
        listed = true;
        ASSERT_TRUE(list);
        EXPECT_EQ(list->list->size(), 2u);
    });
    ASSERT_TRUE(runUntil([&] { return listed; }));
    ASSERT_TRUE(engine->bkMusicList());
    // The list stays on the engine, and musicEntry looks a track up by its bk_id.
    EXPECT_EQ(engine->musicEntry(12)->bk_name, "晚钟");

    struct Case {
        const char* name;
        std::optional<std::string> subtitle;
        std::optional<int64_t> bkId;
        std::optional<std::string> answer;  // a scripted body for the request, or the peer's own
        std::optional<int64_t> failure;     // the engine's code, or 0 for the server's error
        std::optional<std::string> bkSent;
    };
    // A track missing from the list is sent without bk_id; a subtitle that is not UTF-8 stops the
    // send before any request; a refusal carries the server's own message; a success with no
    // identifier fails with the engine's code.
    const Case cases[] = {
        {"music off", "湖", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"the second track", "湖", 12, std::nullopt, std::nullopt, "12"},
        {"a track the list does not hold", "湖", 99, std::nullopt, std::nullopt, std::nullopt},
        {"a subtitle that is not UTF-8", std::string("\xff\xfe湖"), 11, std::nullopt,
         Engine::kNoClipList, std::nullopt},
        {"the server refuses", "湖", 11, R"({"server_status":"500","server_error":"服务器忙"})", 0,
         "11"},
        {"taken but named nothing", "湖", 11, R"({"server_status":"200"})", Engine::kNoIdentifier,
         "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so requestsTo sees only this case and no earlier script answers
        // it.
        peer.clearRequests();
        peer.clearScripts();
        if (c.answer) {
            jvpeer::PeerScript script;
            script.body = *c.answer;
            script.times = 1;
            peer.script(kShowPath, script);
        }
        engine->setSubtitles({{id, c.subtitle}});
        auto sent = send(*engine, "intro", c.bkId);
        const auto requests = peer.requestsTo(kShowPath);
        // No failure expected means success, 0 means the server's error, and any other value is
        // the engine's code.
        if (!c.failure) {
            ASSERT_TRUE(*sent->result) << sent->result->error();
            EXPECT_GT(sent->result->value(), 0);
        } else if (*c.failure == 0) {
            ASSERT_FALSE(*sent->result);
            EXPECT_EQ(sent->result->error().domain, "cn.jorvista");
            EXPECT_EQ(sent->result->error().description, "服务器忙");
        } else {
            EXPECT_TRUE(sent->failedWith(*c.failure));
        }
        // This case must not reach the request checks below, since no request was made.
        if (c.failure && *c.failure == Engine::kNoClipList) {
            EXPECT_TRUE(requests.empty()) << "a show sent without its clips";
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        if (c.bkSent)
            EXPECT_EQ(requests[0].fields.at("bk_id"), *c.bkSent);
        else
            EXPECT_FALSE(requests[0].fields.count("bk_id"));
    }
}

TEST_F(PubEngineTest, ATravelNoteIsRegisteredAsATravelNote) {
    const std::vector<int64_t> ids = {recordClip("a.mp4", {{30.25, 120.14}}),
                                      recordClip("b.mp4", {{30.26, 120.15}})};
    // The travels target registers at its own path; the show path must stay unused.
    auto engine = Engine::create(Engine::Target::travels);
    engine->setVideos(rows(ids));
    // An empty subtitle is left out, like one of blanks only.
    engine->setSubtitles({{ids[0], std::string("断桥")}, {ids[1], std::string("")}});
    ASSERT_TRUE(*upload(*engine)->result);
    auto sent = send(*engine, "西湖一日", 11);
    ASSERT_TRUE(*sent->result) << sent->result->error();
    EXPECT_TRUE(peer.requestsTo(kShowPath).empty());
    auto request = peer.requestsTo(kTravelsPath);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].fields.at("show_intro"), "西湖一日");
    const json clips = clipsSent(kTravelsPath);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]["video_subtitle"], "断桥");
    EXPECT_FALSE(clips[1].contains("video_subtitle"));
}

TEST_F(PubEngineTest, KeysReachTheRowsAfterTheCallerHasLetTheEngineGo) {
    const int64_t id = recordClip("a.mp4", {{30.25, 120.14}});
    auto engine = Engine::create(Engine::Target::show);
    engine->setVideos(rows({id}));
    bool called = false;
    // No progress callback is passed, and the caller drops its engine at once; the upload still
    // finishes and writes the key into the row.
    engine->uploadClips(nullptr, [&](kit::Result<int64_t>) { called = true; });
    std::weak_ptr<Engine> gone = engine;
    engine.reset();
    ASSERT_TRUE(runUntil([&] { return called; }));
    EXPECT_TRUE(stored(id)->qn_key);
    // Once the loop is idle, nothing may still hold the engine.
    runUntilIdle();
    EXPECT_TRUE(gone.expired()) << "the engine outlived its upload";
}

}  // namespace
}  // namespace jvtest
