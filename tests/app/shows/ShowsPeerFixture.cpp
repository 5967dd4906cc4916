/*
 * Sets up the show screens' tests against a started peer and gives them helpers to seed shows,
 * turn the loop, read what the app sent and script failures. SetUp must run before any helper: it
 * starts the peer with the two accounts and points the media hosts and the app at it. fieldsTo and
 * lastFields read the peer's recorded requests, and failNext scripts the peer's next answers for a
 * path.
 */
#include "tests/app/shows/ShowsPeerFixture.h"

#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "tests/support/PointAppAt.h"
#include "tests/support/SignIn.h"
#include "ui/JsonDateInstaller.h"

namespace jvtest {

using nlohmann::json;

void ShowsPeerTest::SetUp() {
    PeerTest::SetUp();
    IWInstallJsonDateConversion();
    startPeer(peer, {aliceAndBob()});
    pointMediaHostsAt(peer);
    pointAppAt(peer);
}

void ShowsPeerTest::signInAlice() {
    signIn("alice", "correct horse");
}

// The link ids come from the show id, so a show with id 5 gets comment link 50, like link 51 and
// collect link 52.
json ShowsPeerTest::show(int64_t id, int64_t scenicId, json extra) {
    json s = {{"show_id", id},
              {"uid", "u-bob"},
              {"scenic_id", scenicId},
              {"show_intro", "show " + std::to_string(id)},
              {"create_time", "2026-06-01 10:00:00"},
              {"cmnt_link_id", id * 10},
              {"like_biz_link_id", id * 10 + 1},
              {"collect_biz_link_id", id * 10 + 2}};
    // Keys in extra replace the defaults of the same name; an extra that is not an object is
    // ignored.
    if (extra.is_object()) s.update(extra);
    return s;
}

void ShowsPeerTest::waitFor(const std::function<bool()>& done) {
    // A failed ASSERT returns from waitFor at once, so the loop is not run to idle after a
    // timeout.
    ASSERT_TRUE(runUntil(done)) << "the awaited answers did not come";
    runUntilIdle();
}

std::vector<std::map<std::string, std::string>> ShowsPeerTest::fieldsTo(const std::string& path) {
    std::vector<std::map<std::string, std::string>> all;
    // r is a copy, so erasing fields below leaves the peer's record as it was.
    for (auto r : peer.requestsTo(path)) {
        // The token and uid ride on every request, so dropping them leaves only the fields the
        // screen chose.
        r.fields.erase("access_token");
        r.fields.erase("uid");
        all.push_back(std::move(r.fields));
    }
    return all;
}

std::map<std::string, std::string> ShowsPeerTest::lastFields(const std::string& path) {
    auto all = fieldsTo(path);
    return all.empty() ? std::map<std::string, std::string>{} : all.back();
}

void ShowsPeerTest::failNext(const std::string& path, int times) {
    jvpeer::PeerScript script;
    // The endpoint does not run: nothing changes on the peer.
    script.body = R"({"server_status":"500","server_error":"服务器开小差了"})";
    // The script answers the next `times` requests to path; later ones reach the endpoint again.
    script.times = times;
    peer.script(path, script);
}

}  // namespace jvtest
