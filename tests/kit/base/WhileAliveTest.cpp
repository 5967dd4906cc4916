/*
 * Checks kit::whileAlive, which wraps a callback so that it reaches an object only while some
 * shared_ptr still owns it. Each case builds an owned Screen, calls the wrapper twice, drops the
 * owner, then calls once more, and that last call must do nothing. The wrapper must not keep the
 * object alive itself. Further tests check that a shared_ptr handed to the callback shares the
 * owner's control block, and that an object with no owner is never reached.
 */
#include "kit/base/WhileAlive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Gives Screen enable_shared_from_this, which is the only link these tests give from a raw Screen*
// back to its owner.
struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};
struct Other {
    virtual ~Other() = default;
    int padding = 0;
};
// The object's own type sits after another base, so its address differs from the owner's.
struct Screen : Other, Base {
    // Grows in call order, so "ab" shows that both calls arrived and in sequence.
    std::string seen;
    void note(const std::string& what) { seen += what; }
};

TEST(WhileAlive, TheCallbackReachesTheObjectOnlyWhileItLives) {
    struct Case {
        const char* name;
        std::function<std::function<void(const std::string&)>(Screen*, std::shared_ptr<Screen>)>
            make;
    };
    const Case cases[] = {
        {"from a weak reference",
         [](Screen*, std::shared_ptr<Screen> owner) {
             return kit::whileAlive(std::weak_ptr<Screen>(owner),
                                    [](Screen& s, const std::string& what) { s.note(what); });
         }},
        {"from the object itself",
         [](Screen* self, std::shared_ptr<Screen>) {
             return kit::whileAlive(self, &Screen::note);
         }},
        {"taking the object as a shared reference",
         [](Screen* self, std::shared_ptr<Screen>) {
             return kit::whileAlive(
                 self, [](std::shared_ptr<Screen> s, const std::string& what) { s->note(what); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        // make takes the owner by value and drops that copy on return, so screen stays the only
        // owner and resetting it ends the object.
        auto callback = c.make(screen.get(), screen);
        callback("a");
        callback("b");
        EXPECT_EQ(screen->seen, "ab");
        std::weak_ptr<Screen> gone = screen;
        screen.reset();
        EXPECT_TRUE(gone.expired()) << "the callback must not keep the object alive";
        callback("c");  // nothing to reach, and no crash
    }
}

TEST(WhileAlive, ASharedReferenceIsTheOwnersOwn) {
    auto screen = std::make_shared<Screen>();
    std::weak_ptr<Screen> handedOn;
    int calls = 0;
    // The lambda keeps only a weak_ptr, so the test itself adds no lasting ownership.
    auto callback = kit::whileAlive(screen.get(), [&](std::shared_ptr<Screen> s) {
        ++calls;
        handedOn = s;
    });
    callback();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(handedOn.lock(), screen);
    // It shares the owner's count: what it hands on goes when the owner lets go.
    EXPECT_FALSE(handedOn.owner_before(screen) || screen.owner_before(handedOn));
    screen.reset();
    EXPECT_TRUE(handedOn.expired());
    // With the owner gone the callback is skipped, so calls stays at 1.
    callback();
    EXPECT_EQ(calls, 1);
}

TEST(WhileAlive, AnObjectNotYetOwnedNeverGetsTheCall) {
    // A stack object with no shared_ptr behind it has no owner to lock, so note must not run.
    Screen unowned;
    auto callback = kit::whileAlive(&unowned, &Screen::note);
    callback("x");
    EXPECT_EQ(unowned.seen, "");
}

}  // namespace
