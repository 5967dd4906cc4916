/*
 * Sets up each service test. It starts the peer with the aliceAndBob() accounts and a small
 * content script, installs the JSON date conversion, and points the app at the peer. The record
 * helpers turn each typed completion into writes on a shared Outcome. A test therefore starts a
 * call, passes wait the same Recorder, and then inspects the result and error.
 */
#include "ServiceFixture.h"
#include "tests/support/PointAppAt.h"
#include "tests/support/SignIn.h"

#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "ui/JsonDateInstaller.h"

namespace jvtest {

using nlohmann::json;

void ServiceTest::SetUp() {
    PeerTest::SetUp();
    IWInstallJsonDateConversion();
    // Show 9007199254740993 exceeds 2^53 and so checks ids past exact double range. Shows 3, 17
    // and 42 list u-alice as a collector.
    startPeer(peer, {aliceAndBob(), json::parse(R"({
        "scenic_areas": [{"scenic_id": 7, "scenic_name": "西湖", "lat": 30.25, "lng": 120.15}],
        "bk_music": [{"bk_id": 1, "bk_name": "春天", "bk_url": "music/1.mp3"}],
        "shows": [
          {"show_id": 101, "uid": "u-bob", "show_intro": "湖边", "scenic_id": 7,
           "video": "jorv_show/2026/06/a.mp4", "create_time": "2026-06-01 10:00:00",
           "cmnt_link_id": 5001, "like_biz_link_id": 6001, "collect_biz_link_id": 7001,
           "avinfo": {"streams": [{"width": 640, "height": 480}]}},
          {"show_id": 3, "uid": "u-bob", "collected_by": ["u-alice"]},
          {"show_id": 17, "uid": "u-bob", "collected_by": ["u-alice"]},
          {"show_id": 42, "uid": "u-bob", "collected_by": ["u-alice"]},
          {"show_id": 9007199254740993, "uid": "u-bob", "show_intro": "大数"}],
        "travels": [{"travels_id": 9, "uid": "u-bob", "stops": [{"show_id": 101}]}],
        "comments": [{"cmnt_id": 1, "cmnt_link_id": 5001, "uid": "u-bob", "comment": "好美"}],
        "objects": ["jorv_show/2026/06/new1.mp4"],
        "media_hosts": {"primary": "https://media.example.com/",
                        "secondary": "https://private.example.com/"}
    })")});
    pointAppAt(peer);
}

void ServiceTest::signInAlice() {
    signIn("alice", "correct horse");
}

void ServiceTest::wait(const Recorder& outcome) {
    // Fails with a message if the completion never runs. The following runUntilIdle gives a second
    // call the chance to land, so a completion called twice shows up in the count check.
    EXPECT_TRUE(runUntil([&] { return outcome->calls > 0; })) << "the completion never ran";
    runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
}

IWHttpService::FlagCompletion ServiceTest::recordFlag(const Recorder& r) {
    // Captures the shared Outcome by value, so it stays alive for as long as the completion is
    // held.
    return [r](bool flag, std::optional<kit::Error> error) {
        ++r->calls;
        r->result = flag;
        r->error = std::move(error);
    };
}

IWHttpService::IdentifierCompletion ServiceTest::recordIdentifier(const Recorder& r) {
    return [r](int64_t id, std::optional<kit::Error> error) {
        ++r->calls;
        r->result = id;
        r->error = std::move(error);
    };
}

IWHttpService::TextCompletion ServiceTest::recordText(const Recorder& r) {
    return [r](std::optional<std::string> text, std::optional<kit::Error> error) {
        ++r->calls;
        // A missing text is recorded as JSON null, which keeps it distinct from an empty string.
        r->result = text ? json(*text) : json();
        r->error = std::move(error);
    };
}

std::map<std::string, std::string> ServiceTest::lastFields(const std::string& path) {
    auto requests = peer.requestsTo(path);
    // On no request it records a failure and returns an empty map, so the caller's comparisons
    // fail instead of reading past an empty list.
    if (requests.empty()) {
        ADD_FAILURE() << "nothing was sent to " << path;
        return {};
    }
    auto fields = requests.back().fields;
    // access_token and uid are dropped so tests compare only the fields the call itself chose.
    fields.erase("access_token");
    fields.erase("uid");
    return fields;
}

}  // namespace jvtest
