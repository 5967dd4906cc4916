/*
 * Tests the notification center, where observers register a callback under a name and a sender,
 * and post calls the matching ones in registration order. The token returned by addObserver owns
 * its registration: removing, reassigning, resetting or destroying it unregisters the observer,
 * and a moved-from token is inert. Further cases cover observers that change the registrations
 * during a post, removal from another thread while a callback runs, process reset, and separate
 * centres.
 */
#include "kit/runtime/NotificationCenter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/base/ProcessReset.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Notification;
using kit::NotificationCenter;
using kit::ObserverToken;
using kit::testing::AppTest;
using namespace std::chrono_literals;

class NotificationCenterTest : public AppTest {
protected:
    NotificationCenter& center() { return NotificationCenter::defaultCenter(); }
    // The callback captures this and appends who to heard; each test's tokens are locals that die
    // before the fixture does.
    ObserverToken record(const std::string& name, const void* sender, std::string who) {
        return center().addObserver(name, sender,
                                    [this, who](const Notification&) { heard.push_back(who); });
    }
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, ObserversHearTheirNameAndSenderInRegistrationOrder) {
    // Two distinct objects: only their addresses serve as senders, so their equal values do not
    // matter.
    const int playerA = 0, playerB = 0;
    auto anySender = record("state", nullptr, "any");
    auto onlyA = record("state", &playerA, "onlyA");
    // An empty name with a null sender matches every post, as each case below expects
    // "everything".
    auto everything = record("", nullptr, "everything");
    auto onlyB = record("state", &playerB, "onlyB");
    auto progress = record("progress", nullptr, "progress");

    struct Case {
        const char* name;
        const void* sender;
        std::vector<std::string> want;
    };
    // Expected orders follow registration order. For example, "state" from B reaches any,
    // everything and onlyB, and skips onlyA because its sender differs; a null sender reaches only
    // observers that accept any sender.
    const Case cases[] = {
        {"state", &playerA, {"any", "onlyA", "everything"}},
        {"state", &playerB, {"any", "everything", "onlyB"}},
        {"state", nullptr, {"any", "everything"}},
        {"progress", &playerA, {"everything", "progress"}},
        {"unheard-of", nullptr, {"everything"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sender == &playerA   ? " from A"
                                            : c.sender == &playerB ? " from B"
                                                                   : " from nobody"));
        heard.clear();
        center().post(c.name, c.sender);
        EXPECT_EQ(heard, c.want);
    }
}

TEST_F(NotificationCenterTest, TheNotificationCarriesNameSenderAndUserInfo) {
    const int keyboard = 0;
    std::optional<Notification> got;
    auto token =
        center().addObserver("keyboardWillHide", nullptr, [&](const Notification& n) { got = n; });
    // The braced list becomes the notification's userInfo, read back below by key.
    center().post("keyboardWillHide", &keyboard, {{"height", 216}, {"animated", true}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, "keyboardWillHide");
    EXPECT_EQ(got->sender, &keyboard);
    EXPECT_EQ(got->userInfo["height"], 216);
    EXPECT_EQ(got->userInfo["animated"], true);

    // got is overwritten by this second post, which carries no userInfo, so its userInfo is null.
    center().post("keyboardWillHide");
    EXPECT_TRUE(got->userInfo.is_null());
}

TEST_F(NotificationCenterTest, RemovedObserversAreNotCalled) {
    auto byRemove = record("n", nullptr, "byRemove");
    auto byCenter = record("n", nullptr, "byCenter");
    auto replaced = record("n", nullptr, "replaced");
    auto kept = record("n", nullptr, "kept");
    // Held in an optional so that reset can destroy the token partway through the test.
    std::optional<ObserverToken> scoped = record("n", nullptr, "scoped");
    EXPECT_EQ(center().observerCount("n"), 5u);

    byRemove.remove();
    center().removeObserver(byCenter);
    // Assigning over replaced drops its old registration and keeps the new one, so the count goes
    // 5, 4 after remove, 3 after removeObserver, 3 after the swap, 2 after reset.
    replaced = record("n", nullptr, "replacement");
    scoped.reset();

    EXPECT_FALSE(byRemove.isActive());
    EXPECT_FALSE(byCenter.isActive());
    EXPECT_TRUE(kept.isActive());
    EXPECT_EQ(center().observerCount("n"), 2u);
    center().post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"kept", "replacement"}));

    // A token moved elsewhere keeps its observer; the emptied one removes nothing.
    ObserverToken moved = std::move(kept);
    EXPECT_TRUE(moved.isActive());
    EXPECT_FALSE(kept.isActive());
    // Removing through the emptied token is a no-op; the observer now owned by moved still hears
    // the post.
    kept.remove();
    heard.clear();
    center().post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"kept", "replacement"}));
}

// An object that observes with a raw `this`, the way screens do, and keeps its token as a member.
class PlayerPanel {
public:
    // The token is a member, destroyed along with the panel, so the observer is unregistered
    // before the captured this can dangle.
    explicit PlayerPanel(int& updates)
        : updates_(updates),
          token_(NotificationCenter::defaultCenter().addObserver(
              "progress", nullptr, [this](const Notification&) { ++updates_; })) {}

private:
    int& updates_;
    ObserverToken token_;
};

TEST_F(NotificationCenterTest, AnObserverGoesWithItsOwner) {
    int updates = 0;
    auto panel = std::make_unique<PlayerPanel>(updates);
    center().post("progress");
    EXPECT_EQ(updates, 1);
    panel.reset();
    center().post("progress");  // a call into the destroyed panel would be caught by ASan
    EXPECT_EQ(updates, 1);
    // No observers are left, which shows the panel's token took its observer with it.
    EXPECT_EQ(center().observerCount(), 0u);
}

TEST_F(NotificationCenterTest, ChangesDuringAPostDoNotDisturbThatPost) {
    // Declared before the callbacks so that they can capture these tokens by reference.
    ObserverToken second, third, added;
    auto first = center().addObserver("n", nullptr, [&](const Notification&) {
        heard.push_back("first");
        // first registers "added" only once, guarded by isActive, and removes third. In the first
        // post neither "added" nor the removed third is heard, giving first, second; by the second
        // post, second has removed itself and added is registered, giving first, added.
        if (!added.isActive()) added = record("n", nullptr, "added");
        third.remove();
    });
    second = center().addObserver("n", nullptr, [&](const Notification&) {
        heard.push_back("second");
        second.remove();  // an observer may remove itself while it runs
    });
    third = record("n", nullptr, "third");

    center().post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    heard.clear();
    center().post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "added"}));
}

TEST_F(NotificationCenterTest, RemovalFromAnotherThreadWaitsForARunningCall) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, proceed = false;
    std::atomic<bool> removalReturned{false};
    std::optional<bool> removalReturnedWhileRunning;
    auto token = center().addObserver("n", nullptr, [&](const Notification&) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, 10s, [&] { return proceed; });
        removalReturnedWhileRunning = removalReturned.load();
    });

    // The callback runs on the poster thread, blocks until proceed is set, then records whether
    // remove had returned by then.
    std::thread poster([&] { center().post("n"); });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return entered; }));
    }
    std::thread remover([&] {
        token.remove();
        removalReturned = true;
    });
    // The observer is unregistered at once; the remover then waits for the running call.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Spin, bounded by a 10 second deadline, until the remover has unregistered the observer while
    // the callback is still blocked; only then let the callback go.
    while (center().observerCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    {
        std::lock_guard lock(m);
        proceed = true;
    }
    cv.notify_all();
    poster.join();
    remover.join();
    ASSERT_TRUE(removalReturnedWhileRunning.has_value());
    // false means remove was still blocked while the callback ran.
    EXPECT_FALSE(*removalReturnedWhileRunning);
    EXPECT_TRUE(removalReturned);
}

TEST_F(NotificationCenterTest, ProcessResetForgetsEveryObserver) {
    auto token = record("n", nullptr, "before reset");
    // The reset also leaves tokens already handed out inactive.
    kit::resetProcessState();
    EXPECT_FALSE(token.isActive());
    center().post("n");
    EXPECT_TRUE(heard.empty());

    auto after = record("n", nullptr, "after reset");
    center().post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"after reset"}));
}

TEST_F(NotificationCenterTest, SeparateCentresDoNotShareObservers) {
    NotificationCenter other;
    auto mine = record("n", nullptr, "default");
    auto theirs =
        other.addObserver("n", nullptr, [&](const Notification&) { heard.push_back("other"); });
    // removeObserver given another centre's token leaves that token registered.
    center().removeObserver(theirs);  // not this centre's observer: nothing happens
    EXPECT_TRUE(theirs.isActive());
    other.post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"other"}));
}

}  // namespace
