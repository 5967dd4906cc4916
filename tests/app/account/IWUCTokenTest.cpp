/*
 * Exercises how the user-centre client obtains, renews, stores and drops its access token against
 * a scripted peer and a controllable clock. accessToken() is the read: it hands out a valid
 * in-memory token, or falls back to storage or to a renewal. accessTokenHandle() is the life-cycle
 * step that decides between refreshing, getting a client-credentials token and doing nothing. That
 * decision follows the remaining lifetime, the grant mask, and whether a refresh token is stored.
 * The tests also cover the repeating timer, renewals shared between threads, writes that are held
 * back, a request timeout, and the saturating arithmetic behind the expiry check.
 */
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <thread>

#include "AccountFixture.h"
#include "config/IWConfig.h"
#include "kit/base/Settings.h"
#include "storage/IWDBService.h"
#include "tests/app/account/UserCentrePaths.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using nlohmann::json;

// Builds a script that replaces the peer's body for the next `times` answers, one answer by
// default.
jvpeer::PeerScript answerWith(const std::string& body, int times = 1) {
    jvpeer::PeerScript s;
    s.body = body;
    s.times = times;
    return s;
}

class IWUCTokenTest : public AccountTest {
protected:
    // The fixture clock; the client stamps its tokens with this clock, so the time stamps compare
    // equal to it.
    kit::Date now() { return clock().now(); }
};

TEST_F(IWUCTokenTest, FirstReadOnAnEmptyDatabaseObtainsAndStoresAClientToken) {
    ASSERT_EQ(storedToken(), nullptr);
    auto token = uc().accessToken();
    ASSERT_NE(token, nullptr);
    // A client token has neither a uid nor a refresh token.
    EXPECT_FALSE(token->uid);
    EXPECT_FALSE(token->refreshToken);
    EXPECT_EQ(token->createTime, now());
    EXPECT_EQ(token->updateTime, now());
    EXPECT_TRUE(peerAccepts(*token));
    auto stored = storedToken();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->toJson(), token->toJson());

    EXPECT_EQ(uc().user(), nullptr);
    EXPECT_EQ(requestCount(kUserPath), 0u) << "a client token has no user to fetch";
    // A second read returns the very same shared object and makes no new request.
    EXPECT_EQ(uc().accessToken(), token) << "a valid in-memory token is used as it is";
    // requestCount with a grant name counts only the requests to the token endpoint that used that
    // grant.
    EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), 1u);
}

TEST_F(IWUCTokenTest, TheStoredTokenIsRenewedDuringItsLastSixHundredSeconds) {
    struct Case {
        const char* name;
        // Lifetime 7200 s: after 6599 s there are 601 s left, which is not renewed, while after
        // 6601 s there are 599 s left, which is.
        kit::Duration elapsed;  // after sign-in; the peer's tokens live 7200 s
        bool renewed;
    };
    const Case cases[] = {
        {"just signed in", 0s, false},
        {"601 s before expiry", 6599s, false},
        {"599 s before expiry", 6601s, true},
        {"expired", 7300s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signInAlice().ok);
        auto before = storedToken();
        ASSERT_NE(before, nullptr);
        peer.clearRequests();
        skipBoth(c.elapsed);

        auto result = uc().accessTokenHandle();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(requestCount(kTokenPath), c.renewed ? 1u : 0u);
        if (c.renewed) {
            EXPECT_NE(result->accessToken, before->accessToken);
            EXPECT_NE(result->refreshToken, before->refreshToken);
            EXPECT_EQ(result->uid, "u-alice");
            EXPECT_EQ(result->updateTime, now());
            // A refresh updates the update time but keeps the creation time from the sign-in.
            EXPECT_EQ(result->createTime, before->createTime);
            // The refresh request carries the refresh token that was stored before the renewal.
            EXPECT_EQ(peer.requestsTo(kTokenPath).back().fields.at("refresh_token"),
                      *before->refreshToken);
        } else {
            // With no renewal, the token handed out is identical to the stored one.
            EXPECT_EQ(result->toJson(), before->toJson());
        }
        EXPECT_TRUE(peerAccepts(*result));
        // A renewed token is saved too, so storage and the result agree in every case.
        EXPECT_EQ(storedToken()->toJson(), result->toJson());
    }
}

TEST_F(IWUCTokenTest, ARefreshAnswerThatLeavesOutTheRefreshTokenOrUidKeepsTheOldOnes) {
    ASSERT_TRUE(signInAlice().ok);
    auto before = storedToken();
    // 7000 s into a 7200 s lifetime leaves 200 s, which is inside the renewal window, so a refresh
    // request is made.
    skipBoth(7000s);
    jvpeer::PeerScript nulls;
    // The refresh answer arrives with both fields null, and the old values must be merged back in.
    nulls.fields = {{"refresh_token", nullptr}, {"uid", nullptr}};
    nulls.times = 1;
    peer.script(kTokenPath, nulls);

    auto result = uc().accessTokenHandle();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result->accessToken, before->accessToken);
    EXPECT_EQ(result->refreshToken, before->refreshToken);
    EXPECT_EQ(result->uid, "u-alice");
    EXPECT_EQ(storedToken()->toJson(), result->toJson());
}

TEST_F(IWUCTokenTest, ARefreshRefusedAsExpiredInAnyCaseSignsOut) {
    struct Case {
        const char* name;
        std::optional<std::string> body;  // nullopt: the peer's own refusal of an old token
    };
    // Both scripted bodies put "expired" inside server_error, in mixed case and within longer
    // text. In one of them the status is a string rather than a number. In every case the stored
    // token, the user and the per-account marks are cleared.
    const Case cases[] = {
        {"the peer's refusal of a refresh token past its lifetime", std::nullopt},
        {"capitals",
         R"({"server_status": 401, "server_error": "Refresh Token EXPIRED",
             "error_description": "登录已失效"})"},
        {"inside a sentence", R"({"server_status": "401", "server_error": "token has eXpIrEd."})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signInAlice().ok);
        ASSERT_NE(uc().user(), nullptr);
        ASSERT_TRUE(IWDBService::sharedInstance().insertCmntUseful(42));
        if (c.body) {
            skipBoth(7000s);
            peer.script(kTokenPath, answerWith(*c.body));
        } else {
            // Thirty-one days moves past the refresh token's lifetime, so the peer itself refuses
            // the refresh.
            skipBoth(31 * 24h);
        }

        // The life-cycle step returns null, and it leaves nothing stored.
        EXPECT_EQ(uc().accessTokenHandle(), nullptr);
        EXPECT_EQ(storedToken(), nullptr);
        EXPECT_EQ(storedUser(), nullptr);
        EXPECT_FALSE(IWDBService::sharedInstance().checkCmntUseful(42));

        // Signed out: the next read takes a client token, and there is no user.
        peer.clearRequests();
        EXPECT_EQ(uc().user(), nullptr);
        auto next = uc().accessToken();
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->uid);
        // After the sign-out exactly one client-credentials request is made, and no user fetch,
        // since the token has no uid.
        EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), 1u);
        EXPECT_EQ(requestCount(kUserPath), 0u);
    }
}

// Each renewal failure listed here makes the read return null but keeps the account stored. None
// of them counts as an expired refresh. In one, "expired" appears only in error_description; in
// another, an HTTP 500 carries it in server_error. The next read retries and succeeds.
TEST_F(IWUCTokenTest, OtherRenewalFailuresGiveNoTokenButKeepTheAccount) {
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
    };
    jvpeer::PeerScript httpError;
    httpError.status = 500;
    httpError.body = R"({"server_status": 500, "server_error": "token expired"})";
    httpError.times = 1;
    jvpeer::PeerScript dropped;
    dropped.dropConnection = true;
    dropped.times = 1;
    const Case cases[] = {
        {"refusal without the word", answerWith(R"({"server_status": 400,
            "server_error": "invalid_grant", "error_description": "expired"})")},
        {"not JSON", answerWith("<html>bad gateway</html>")},
        {"empty body", answerWith("")},
        {"HTTP 500 even if its body says expired", httpError},
        {"connection dropped", dropped},
        {"an answer without the token's type",
         answerWith(R"({"server_status": 200, "access_token": "abc", "expires_in": 7200})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signInAlice().ok);
        auto before = storedToken();
        // The first skip and read renew the token once, which leaves an in-memory copy. The second
        // skip makes that copy stale, so the scripted failure meets a renewal of a token that is
        // held in memory.
        skipBoth(7300s);
        ASSERT_TRUE(uc().accessToken()) << "renewed once, so a stale in-memory copy exists";
        skipBoth(7300s);
        peer.script(kTokenPath, c.script);
        peer.clearRequests();

        EXPECT_EQ(uc().accessToken(), nullptr);
        // A single attempt is made, and there is no retry inside the same read.
        EXPECT_EQ(requestCount(kTokenPath), 1u);
        auto stored = storedToken();
        ASSERT_NE(stored, nullptr) << "still signed in";
        EXPECT_EQ(stored->uid, "u-alice");

        // Each read of a missing token tries again, and succeeds once the server does.
        auto again = uc().accessToken();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->uid, "u-alice");
        // The retry is the second request in total, and the unscripted peer answers it normally.
        EXPECT_EQ(requestCount(kTokenPath), 2u);
    }
}

TEST_F(IWUCTokenTest, WithoutAStoredRefreshTokenAClientTokenIsObtained) {
    auto first = uc().accessTokenHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), 1u);

    // After 6000 s there are 1200 s left, which is outside the 600 s window, so the same token is
    // handed out.
    skipBoth(6000s);
    EXPECT_EQ(uc().accessTokenHandle()->accessToken, first->accessToken);
    skipBoth(700s);  // 500 s left
    auto second = uc().accessTokenHandle();
    ASSERT_NE(second, nullptr);
    // With no refresh token stored, renewal is a new client-credentials grant. It makes a new
    // token with both times set to now, rather than a refresh.
    EXPECT_NE(second->accessToken, first->accessToken);
    EXPECT_EQ(second->createTime, now());
    EXPECT_EQ(second->updateTime, now());
    EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), 2u);
    EXPECT_EQ(requestCount(kTokenPath, "refresh_token"), 0u);
    ASSERT_NE(storedToken(), nullptr);
    EXPECT_EQ(storedToken()->accessToken, second->accessToken);
}

TEST_F(IWUCTokenTest, AClientTokenIsStoredBehindItsRequestUnlessTheAccountChangesFirst) {
    struct Case {
        const char* name;
        std::function<void()> beforeTheCommit;
        bool stored;
    };
    const Case cases[] = {
        {"nothing in between", [] {}, true},
        {"signed out in between", [this] { uc().logout(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uc().logout();
        peer.clearRequests();
        // Holds the writes behind the screens until the case has looked in between.
        std::promise<void> open;
        std::shared_future<void> gate = open.get_future().share();
        // The queued job blocks on the gate, so the client's save of the token waits behind it.
        IWDBService::sharedInstance().writeBehind([gate] { gate.wait(); });
        auto token = uc().accessTokenHandle();
        ASSERT_NE(token, nullptr);
        // Until the commit, the life-cycle step hands out the token not yet on disk instead of
        // asking for another.
        EXPECT_EQ(IWDBService::sharedInstance().getAccessToken(), nullptr);
        EXPECT_EQ(uc().accessTokenHandle(), token);
        // Only one request has been made, which shows that the second call reused the pending
        // token rather than asking again.
        EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), 1u);

        c.beforeTheCommit();
        // Releasing the gate lets the held save run. In the sign-out case the client must not
        // write the token, because the account changed after the request.
        open.set_value();
        if (c.stored) {
            ASSERT_NE(storedToken(), nullptr);
            EXPECT_EQ(storedToken()->toJson(), token->toJson());
        } else {
            EXPECT_EQ(storedToken(), nullptr) << "a sign-out must not be undone by the commit";
        }
    }
}

TEST_F(IWUCTokenTest, TheGrantMaskDecidesWhatTheLifeCycleStepMayDo) {
    struct Case {
        const char* name;
        int64_t mask;
        bool signedIn;
        kit::Duration elapsed;
        const char* wantGrant;  // the one request made, or nullptr for none
        bool wantToken;
    };
    // The case names show the mask bits: 2 allows refresh and 4 allows client credentials. Mask 5
    // therefore lacks refresh, mask 3 lacks client credentials, and mask 1 allows neither. The
    // 7000 s cases put the token within its last 200 s.
    const Case cases[] = {
        {"no refresh: a user token near expiry is not replaced by a client one", 5, true, 7000s,
         nullptr, false},
        {"no client credentials: nothing when nothing is stored", 3, false, 0s, nullptr, false},
        {"refresh only: a user token near expiry is refreshed", 2, true, 7000s, "refresh_token",
         true},
        {"client credentials only: obtained when nothing is stored", 4, false, 0s,
         "client_credentials", true},
        {"neither: the stored token is still handed out while fresh", 1, true, 0s, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uc().logout();
        if (c.signedIn) {
            ASSERT_TRUE(signInAlice().ok);
        }
        skipBoth(c.elapsed);
        // The mask is changed on the live configuration, after signing in, so the sign-in itself
        // ran with every grant allowed.
        uc().config()->setGrantType(c.mask);
        peer.clearRequests();

        auto result = uc().accessTokenHandle();
        EXPECT_EQ(result != nullptr, c.wantToken);
        if (c.wantGrant) {
            EXPECT_EQ(requestCount(kTokenPath, c.wantGrant), 1u);
            EXPECT_EQ(requestCount(kTokenPath), 1u);
        } else {
            EXPECT_EQ(requestCount(kTokenPath), 0u);
        }
        // Puts back the full mask so the next case's sign-in and logout are not affected.
        uc().config()->setGrantType(7);
    }
}

TEST_F(IWUCTokenTest, TheTokenReadRenewsOnlyWhenTheGrantMaskAllows) {
    enum class Want { Null, Stored, Unchanged, Refreshed };
    struct Case {
        const char* name;
        int64_t mask;
        bool expiredInMemory;  // else nothing in memory, a valid user token stored
        Want want;
    };
    // If nothing is in memory, the read loads the stored token when either grant bit is set and
    // returns null when both are clear. If the copy in memory has expired, only the refresh bit
    // leads to a renewal. Without it the read hands back the same expired object and makes no
    // request.
    const Case cases[] = {
        {"none in memory, all grants", 7, false, Want::Stored},
        {"none in memory, client credentials only", 4, false, Want::Stored},
        {"none in memory, refresh only", 2, false, Want::Stored},
        {"none in memory, neither", 1, false, Want::Null},
        {"none in memory, empty mask", 0, false, Want::Null},
        {"expired, all grants", 7, true, Want::Refreshed},
        {"expired, refresh only", 2, true, Want::Refreshed},
        {"expired, client credentials only", 4, true, Want::Unchanged},
        {"expired, empty mask", 0, true, Want::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signInAlice().ok);
        auto stored = storedToken();
        std::shared_ptr<IWAccessToken> inMemory;
        if (c.expiredInMemory) {
            // Reading once caches the stored token in memory; skipping 7300 s then puts that copy
            // past its 7200 s lifetime.
            inMemory = uc().accessToken();
            ASSERT_EQ(inMemory->accessToken, stored->accessToken);
            skipBoth(7300s);
            ASSERT_TRUE(inMemory->isAccessTokenExpires());
        }
        uc().config()->setGrantType(c.mask);
        peer.clearRequests();

        auto read = uc().accessToken();
        switch (c.want) {
            case Want::Null:
                EXPECT_EQ(read, nullptr);
                break;
            case Want::Stored:
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(read->toJson(), stored->toJson());
                break;
            case Want::Unchanged:
                EXPECT_EQ(read, inMemory);
                break;
            case Want::Refreshed:
                ASSERT_NE(read, nullptr);
                EXPECT_NE(read->accessToken, stored->accessToken);
                EXPECT_FALSE(read->isAccessTokenExpires());
                break;
        }
        // Only the refreshed cases reach the token endpoint; loading from storage makes no
        // request.
        EXPECT_EQ(requestCount(kTokenPath), c.want == Want::Refreshed ? 1u : 0u);
        // A valid in-memory token is handed out whatever the mask says.
        if (read && !read->isAccessTokenExpires()) {
            // Mask 0 forbids every grant, so a return of the same object shows that a valid token
            // is handed out without the mask being consulted.
            uc().config()->setGrantType(0);
            EXPECT_EQ(uc().accessToken(), read);
        }
        uc().config()->setGrantType(7);
    }
}

TEST_F(IWUCTokenTest, TheTimerKeepsTheStoredTokenFreshOverTwelveHundredSeconds) {
    struct Case {
        const char* name;
        bool signedIn;
        double lifetime;
        size_t refreshesAt600, refreshesAt1200;
        size_t clientTokensAt600, clientTokensAt1200;
    };
    // The timer fires every 600 s. A 1000 s token has 400 s left at each firing, so it is
    // refreshed each time. A 7200 s token still has more than 600 s left at both firings. When
    // signed out, the first firing gets a client token, which is still fresh at 1200 s.
    const Case cases[] = {
        {"a long-lived user token is left alone", true, 7200, 0, 0, 0, 0},
        {"a short-lived user token is refreshed at every firing", true, 1000, 1, 2, 0, 0},
        {"signed out: a client token is obtained once", false, 7200, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a launch: signed out, the timer just created.
        uc().logout();
        relaunch();
        // Seeding a lifetime makes the peer issue tokens that live that many seconds.
        peer.seed({{"access_token_lifetime", c.lifetime}});
        if (c.signedIn) {
            ASSERT_TRUE(signInAlice().ok);
        }
        peer.clearRequests();

        // 599 s passes with no request; the single second that follows is what triggers the first
        // firing.
        advanceBoth(599s);
        EXPECT_EQ(requestCount(kTokenPath), 0u) << "the first firing comes at 600 s";
        advanceBoth(1s);
        EXPECT_EQ(requestCount(kTokenPath, "refresh_token"), c.refreshesAt600);
        EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), c.clientTokensAt600);
        advanceBoth(600s);
        EXPECT_EQ(requestCount(kTokenPath, "refresh_token"), c.refreshesAt1200);
        EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), c.clientTokensAt1200);

        auto stored = storedToken();
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(peerAccepts(*stored));
        EXPECT_EQ(stored->uid.has_value(), c.signedIn);
        // The timer is still valid after two firings, so it is a repeating timer.
        EXPECT_TRUE(uc().timer().isValid()) << "the timer repeats";
    }
}

TEST_F(IWUCTokenTest, ATimerRenewalAlsoReplacesTheInMemoryCopyOfTheTokenItRetires) {
    peer.seed({{"access_token_lifetime", 1000}});
    ASSERT_TRUE(signInAlice().ok);
    auto held = uc().accessToken();
    ASSERT_NE(uc().user(), nullptr);
    // Drops the cached user so that the fetch at the end has to use whichever token the client
    // currently holds.
    uc().refreshUser();

    advanceBoth(600s);  // the timer refreshes; the peer retires the old token
    ASSERT_EQ(requestCount(kTokenPath, "refresh_token"), 1u);
    // The peer rejects the old token after the refresh, so handing out the held copy would fail.
    EXPECT_FALSE(peerAccepts(*held));
    auto now = uc().accessToken();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now->accessToken, held->accessToken);
    EXPECT_TRUE(peerAccepts(*now));
    // The read picks up the token renewed by the timer rather than refreshing a second time.
    EXPECT_EQ(requestCount(kTokenPath, "refresh_token"), 1u) << "no second renewal";
    auto user = uc().user();
    ASSERT_NE(user, nullptr) << "the user fetch goes out with the live token";
    EXPECT_EQ(user->id, 1001);
}

TEST_F(IWUCTokenTest, ReadersThatNeedATokenDuringARenewalShareIt) {
    ASSERT_TRUE(signInAlice().ok);
    skipBoth(7300s);
    // Skipping 7300 s leaves the stored token expired, so the next life-cycle step must renew it.
    relaunch();  // so that turning the main loop below does not fire an overdue timer
    jvpeer::PeerScript slow;
    // The peer delays its answer by two seconds, and the script applies to that one answer only.
    slow.delaySeconds = 2;  // ample time for this thread to ask while it waits
    slow.times = 1;
    peer.script(kTokenPath, slow);
    peer.clearRequests();

    std::shared_ptr<IWAccessToken> fromThread;
    std::thread other([&] { fromThread = IWUC::sharedInstance().accessTokenHandle(); });
    // Once the other thread's refresh is on the wire, this thread asks too.
    ASSERT_TRUE(runUntil([&] { return requestCount(kTokenPath) == 1; }));
    auto fromMain = uc().accessTokenHandle();
    other.join();

    ASSERT_NE(fromMain, nullptr);
    // Both callers receive the same shared object from one renewal.
    EXPECT_EQ(fromMain, fromThread);
    EXPECT_EQ(requestCount(kTokenPath), 1u) << "one renewal for both";
    EXPECT_TRUE(peerAccepts(*fromMain));
}

TEST_F(IWUCTokenTest, AHungPeerReleasesABlockingRenewalWithinItsBound) {
    // The request timeout is set to half a second, while the peer hangs for sixty seconds.
    kit::Settings::shared().set("net.requestTimeout", "0.5");
    jvpeer::PeerScript hang;
    hang.delaySeconds = 60;
    peer.script(kTokenPath, hang);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(uc().accessToken(), nullptr);
    // Ten seconds is a loose upper bound, so this check fails only if the read waits on the peer
    // far past the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(storedToken(), nullptr);
}

TEST_F(IWUCTokenTest, TheLifetimeSumSaturatesInsteadOfWrapping) {
    constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMostNegative = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* name;
        std::optional<double> updatedAgo;  // seconds before now; nullopt: no update time
        std::optional<int64_t> expiresIn;
        bool expired;
    };
    // The expiry check compares the update time plus expiresIn with now, and the sum saturates
    // rather than wrapping. Updated 60 s ago with expiresIn 60, the token counts as expired.
    // Updated 59 s ago, it has one second left and does not. The check does not use the 600 s
    // renewal window. A missing update time counts from the epoch, and a missing lifetime counts
    // as expired.
    const Case cases[] = {
        {"largest lifetime", 0, kLongest, false},
        {"most negative lifetime", 0, kMostNegative, true},
        {"expires exactly now", 60, 60, true},
        {"one second left", 59, 60, false},
        {"no update time counts from 1970", std::nullopt, 7200, true},
        {"no lifetime", 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWAccessToken token;
        // The update time is set only when the case gives one, so in the nullopt case the field is
        // left unset.
        if (c.updatedAgo) token.updateTime = now().addingTimeInterval(-*c.updatedAgo);
        token.expiresIn = c.expiresIn;
        EXPECT_EQ(token.isAccessTokenExpires(), c.expired);
    }

    // Stored with the extreme lifetimes: the longest is used without a request, the most
    // negative is replaced.
    for (int64_t lifetime : {kLongest, kMostNegative}) {
        SCOPED_TRACE(lifetime);
        IWAccessToken stored;
        stored.accessToken = "stored-" + std::to_string(lifetime);
        stored.tokenType = "bearer";
        stored.expiresIn = lifetime;
        stored.createTime = stored.updateTime = now();
        // Each extreme lifetime is saved directly as a bearer token, bypassing the peer.
        ASSERT_TRUE(IWDBService::sharedInstance().saveAccessToken(stored));
        peer.clearRequests();
        auto result = uc().accessTokenHandle();
        ASSERT_NE(result, nullptr);
        // The longest lifetime is kept as it is, with no request. The most negative one counts as
        // expired, and with no refresh token stored it is replaced by one client-credentials
        // grant.
        EXPECT_EQ(result->accessToken == stored.accessToken, lifetime == kLongest);
        EXPECT_EQ(requestCount(kTokenPath, "client_credentials"), lifetime == kLongest ? 0u : 1u);
    }
}

}  // namespace
}  // namespace jvtest
