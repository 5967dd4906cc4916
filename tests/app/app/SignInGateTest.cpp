/*
 * Tests checkUser, which gates an action on the user being signed in. The fixture starts a local
 * peer with two accounts, points the account config at it, and uses freshScreens to sign out and
 * build a new window and navigation. When the user is signed in, the completion runs before
 * checkUser returns. When signed out, the sign-in navigation is presented, and the completion runs
 * once, when that navigation is dismissed. Plain screens get refreshByUser first. Both calls
 * append to log, so their order and count are checked together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "app/IWAuthNavigationViewController.h"
#include "app/IWBaseNavigationViewController.h"
#include "app/IWBaseTableViewController.h"
#include "app/IWBaseViewController.h"
#include "app/IWSignInGate.h"
#include "config/IWConfig.h"
#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "root/IWAppScenes.h"
#include "tests/support/PeerTest.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using Log = std::vector<std::string>;

// Gives "nil" when there is no user or no nickname, matching the log strings the cases expect.
std::string describeUser(const std::shared_ptr<IWUser>& user) {
    return user && user->nickName ? *user->nickName : "nil";
}

// A screen that, like the show detail, wants to hear who signed in.
class RefreshingScreen : public IWBaseViewController {
public:
    // Holds the fixture's log by reference. Each screen is created and used while the fixture is
    // alive.
    explicit RefreshingScreen(Log& log) : log_(log) {}
    void refreshByUser(std::shared_ptr<IWUser> user) override {
        log_.push_back("refresh " + describeUser(user));
    }

private:
    Log& log_;
};

// The account is the app's own, talking to the peer on loopback, where alice and bob have
// accounts.
class SignInGateTest : public jvtest::PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        // Both users can sign in with the username and password given. nick_name is what
        // describeUser writes to the log.
        startPeer(peer, {{{"access_token_lifetime", 7200}, {"users", nlohmann::json::parse(R"([
                      {"uid": "u-alice", "id": 1001, "username": "alice", "password": "pw-alice",
                       "nick_name": "alice"},
                      {"uid": "u-bob", "id": 1002, "username": "bob", "password": "pw-bob",
                       "nick_name": "bob"}
                   ])")}}});
        kit::Settings::shared().set("api.root", peer.baseUrl());
        // The config is read from settings after api.root is set, so account requests go to the
        // peer.
        IWUC::sharedInstance().setConfig(IWUCConfig::fromSettings());
        freshScreens();
    }
    void TearDown() override {
        window.reset();
        nav.reset();
        PeerTest::TearDown();
    }
    // Signed out, with a new window and navigation and nothing logged.
    void freshScreens() {
        // Signs out first, so each case starts signed out whatever the previous case did.
        IWUC::sharedInstance().logout();
        IWRegisterAppScenes();
        log.clear();
        window = std::make_shared<kit::Window>();
        nav = std::make_shared<IWBaseNavigationViewController>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    void signIn(const std::string& username, const std::string& password) {
        bool finished = false;
        bool ok = false;
        IWUC::sharedInstance().authorizeByUsername(username, password, [&](bool r, auto) {
            finished = true;
            ok = r;
        });
        // Waits for the sign-in callback. If it never arrives, the test fails here instead of
        // hanging.
        ASSERT_TRUE(runUntil([&] { return finished; }));
        ASSERT_TRUE(ok) << username << " could not sign in";
    }

    // Puts the screen on top of the app's navigation, as a screen with an action would be.
    template <class Screen>
    std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen) {
        // Replacing the stack without animation makes the screen the top at once.
        nav->setViewControllers({screen}, false);
        runUntilIdle();
        return screen;
    }
    IWCheckUserCompletion recorder() {
        return [this](bool ok, IWUC& uc) {
            // The completion must be given the shared account instance.
            EXPECT_EQ(&uc, &IWUC::sharedInstance());
            log.push_back(ok ? "done YES" : "done NO");
        };
    }
    std::shared_ptr<IWAuthNavigationViewController> presentedAuth() {
        return std::dynamic_pointer_cast<IWAuthNavigationViewController>(
            nav->presentedViewController());
    }

    jvpeer::Peer peer;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWBaseNavigationViewController> nav;
    Log log;
};

TEST_F(SignInGateTest, SignedInCompletesAtOnceAndShowsNothing) {
    signIn("alice", "pw-alice");
    auto screen = show(std::make_shared<RefreshingScreen>(log));
    screen->checkUser(recorder());
    EXPECT_EQ(log, Log{"done YES"});  // before checkUser returned
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    advance(1s);
    EXPECT_EQ(log, Log{"done YES"});

    // A table screen also completes at once when signed in.
    auto table = show(std::make_shared<IWBaseTableViewController>());
    log.clear();
    table->checkUser(recorder());
    EXPECT_EQ(log, Log{"done YES"});
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(SignInGateTest, SignedOutReportsOnceWhenTheSignInScreensAreDismissed) {
    struct Case {
        const char* name;
        bool tableScreen;
        const char* signsInAs;  // nullptr: the user cancels
        const char* password;
        Log want;
    };
    // Plain screens log a refresh, with the signed-in user or nil, before the completion. Table
    // screens log only the completion.
    const Case cases[] = {
        {"cancelled", false, nullptr, nullptr, {"refresh nil", "done NO"}},
        {"signed in", false, "bob", "pw-bob", {"refresh bob", "done YES"}},
        {"table screen cancelled", true, nullptr, nullptr, {"done NO"}},
        {"table screen signed in", true, "alice", "pw-alice", {"done YES"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreens();
        std::shared_ptr<kit::ViewController> screen;
        if (c.tableScreen) {
            auto table = show(std::make_shared<IWBaseTableViewController>());
            table->checkUser(recorder());
            screen = table;
        } else {
            auto plain = show(std::make_shared<RefreshingScreen>(log));
            plain->checkUser(recorder());
            screen = plain;
        }
        EXPECT_TRUE(log.empty());
        auto auth = presentedAuth();
        ASSERT_NE(auth, nullptr) << "the sign-in navigation is presented";
        EXPECT_EQ(auth->sceneIdentifier(), IWSignInGate::kScene);
        EXPECT_TRUE(auth->isBeingPresented());  // animated
        // The presentation is animated, and advancing by the transition duration brings it to
        // appeared.
        advance(kit::ViewController::transitionDuration);
        EXPECT_EQ(auth->appearanceState(), kit::AppearanceState::appeared);
        EXPECT_TRUE(log.empty());

        // The sign-in screens sign the user in (or not) and close.
        if (c.signsInAs) signIn(c.signsInAs, c.password);
        // Signing in alone reports nothing. The report waits for the dismissal.
        EXPECT_TRUE(log.empty());
        // Dismissing from the sign-in navigation's top screen closes the whole presented
        // navigation. The log is checked right after, so the report comes during the dismiss call.
        auth->topViewController()->dismiss(true);
        EXPECT_EQ(log, c.want);
        advance(1s);
        EXPECT_EQ(log, c.want);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
        EXPECT_FALSE(auth->authBlock()) << "the block is dropped after its report";

        // Showing and hiding the same controller again reports nothing more.
        screen->present(auth, false);
        auth->dismiss(false);
        advance(1s);
        EXPECT_EQ(log, c.want);
    }
}

TEST_F(SignInGateTest, AScreenPresentedOverTheSignInScreensDoesNotReport) {
    auto screen = show(std::make_shared<RefreshingScreen>(log));
    screen->checkUser(recorder());
    advance(1s);
    auto auth = presentedAuth();
    ASSERT_NE(auth, nullptr);

    // A social login comes over the sign-in screens and goes again.
    auto social = std::make_shared<kit::ViewController>();
    ASSERT_TRUE(auth->topViewController()->present(social, true));
    advance(1s);
    // While the social screen covers it, the sign-in navigation is disappeared. That must not
    // count as being dismissed.
    EXPECT_EQ(auth->appearanceState(), kit::AppearanceState::disappeared);
    social->dismiss(true);
    advance(1s);
    EXPECT_EQ(auth->appearanceState(), kit::AppearanceState::appeared);
    EXPECT_TRUE(log.empty());

    signIn("alice", "pw-alice");
    auth->dismiss(true);
    advance(1s);
    EXPECT_EQ(log, (Log{"refresh alice", "done YES"}));
}

TEST_F(SignInGateTest, DismissingTheSignInScreensWithTheSocialLoginOverThemReportsOnce) {
    auto screen = show(std::make_shared<RefreshingScreen>(log));
    screen->checkUser(recorder());
    advance(1s);
    {
        auto auth = presentedAuth();
        ASSERT_NE(auth, nullptr);
        ASSERT_TRUE(
            auth->topViewController()->present(std::make_shared<kit::ViewController>(), false));
    }
    // The screen that opened them takes everything down at once.
    screen->dismiss(true);
    advance(1s);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(log, (Log{"refresh nil", "done NO"}));
    advance(1s);
    EXPECT_EQ(log, (Log{"refresh nil", "done NO"}));
}

TEST_F(SignInGateTest, WhenTheSignInScreensCannotBeShownTheGateSaysNo) {
    struct Case {
        const char* name;
        bool removeAuthStoryboard;
        bool screenAlreadyPresents;
    };
    const Case cases[] = {
        {"no sign-in storyboard", true, false},
        {"screen already presents something", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreens();
        // Redefining the storyboard this way leaves the sign-in scene unavailable for this case.
        if (c.removeAuthStoryboard) kit::Storyboard::define(IWSignInGate::kStoryboard);
        auto screen = show(std::make_shared<RefreshingScreen>(log));
        std::shared_ptr<kit::ViewController> other;
        if (c.screenAlreadyPresents) {
            other = std::make_shared<kit::ViewController>();
            ASSERT_TRUE(screen->present(other, false));
        }
        screen->checkUser(recorder());
        // The refusal is reported before checkUser returns. Nothing else is presented: other is
        // null in the first case.
        EXPECT_EQ(log, Log{"done NO"});
        EXPECT_EQ(nav->presentedViewController(), other);
        advance(1s);
        EXPECT_EQ(log, Log{"done NO"});
    }
}

}  // namespace
}  // namespace jvtest
