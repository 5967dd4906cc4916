/*
 * Drives gesture recognizers and controls with Finger, a simulated touch that is pressed on a view
 * and then moved, released or cancelled, while the AppTest clock moves only through advance(). The
 * fixture attaches a long-press recognizer and a tap recognizer to a tile inside a root view. The
 * pan recognizer is created there too, but only the test that needs it attaches it. Each action
 * appends a line naming the recognizer and its state to log, so each test checks the exact order
 * of callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/Button.h"
#include "kit/ui/Finger.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace {

using namespace kit;

// Turns a state into the word used in log lines. The trailing "?" lets the function return even
// for a value outside the switch.
const char* name(GestureState s) {
    switch (s) {
        case GestureState::possible:
            return "possible";
        case GestureState::began:
            return "began";
        case GestureState::changed:
            return "changed";
        case GestureState::ended:
            return "ended";
        case GestureState::cancelled:
            return "cancelled";
        case GestureState::failed:
            return "failed";
    }
    return "?";
}

// A delegate that vetoes every recognizer it is set on.
struct Refuser : GestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
};

class FingerTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        root = std::make_shared<View>(Rect{{0, 0}, {320, 480}});
        tile = std::make_shared<View>(Rect{{100, 100}, {50, 80}});
        root->addSubview(tile);
        longPress = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& r) {
            log.push_back(std::string("press ") + name(r.state()));
        });
        pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& r) {
            // Logs the x translation truncated to int, e.g. "pan changed 20".
            auto t = static_cast<PanGestureRecognizer&>(r).translationIn(nullptr);
            log.push_back(std::string("pan ") + name(r.state()) + " " +
                          std::to_string(static_cast<int>(t.x)));
        });
        tap = std::make_shared<TapGestureRecognizer>(
            [this](GestureRecognizer&) { log.push_back("tap"); });
        tile->addGestureRecognizer(longPress);
        tile->addGestureRecognizer(tap);
    }
    std::shared_ptr<View> root, tile;
    std::shared_ptr<LongPressGestureRecognizer> longPress;
    std::shared_ptr<PanGestureRecognizer> pan;
    std::shared_ptr<TapGestureRecognizer> tap;
    std::vector<std::string> log;
};

// Nothing is logged after 400ms, but the press has begun by 500ms, so its threshold lies between
// the two. After the lift the recognizer is back in possible, ready for the next touch.
TEST_F(FingerTest, ALongPressBeginsOnTheClockAndReportsMovesAndTheLift) {
    auto finger = Finger::press(*tile);
    advance(400ms);
    EXPECT_TRUE(log.empty());
    advance(100ms);
    finger.moveBy({30, 0});
    finger.release();
    EXPECT_EQ(log, (std::vector<std::string>{"press began", "press changed", "press ended"}));
    EXPECT_EQ(longPress->state(), GestureState::possible);
}

TEST_F(FingerTest, MovingEarlyFailsTheLongPressAndStartsAPan) {
    tile->addGestureRecognizer(pan);
    auto finger = Finger::press(*tile);
    finger.moveBy({5, 0});  // within the hysteresis: nothing yet
    // This move makes 20 points in total, which fails the long press and begins the pan. The pan
    // reports 0 at began and 20 at changed.
    finger.moveBy({15, 0});
    advance(1s);  // the long press was given up
    finger.cancel();
    // Cancelling reports cancelled with the last translation, 20, not ended.
    EXPECT_EQ(log, (std::vector<std::string>{"pan began 0", "pan changed 20", "pan cancelled 20"}));
}

TEST_F(FingerTest, AQuickLiftIsATapAndARefusedRecogniserFails) {
    // A press released at once, without advancing the clock, runs only the tap action.
    Finger::press(*tile).release();
    EXPECT_EQ(log, std::vector<std::string>{"tap"});

    log.clear();
    auto refuser = std::make_shared<Refuser>();
    longPress->setDelegate(refuser);
    auto finger = Finger::press(*tile);
    // The refused long press never begins even after a full second, and the lift is still a tap.
    advance(1s);
    EXPECT_TRUE(log.empty());
    finger.release();
    EXPECT_EQ(log, std::vector<std::string>{"tap"});
}

TEST_F(FingerTest, AControlTracksTheFingerItself) {
    auto button = std::make_shared<Button>(Rect{{10, 10}, {60, 40}});
    root->addSubview(button);
    std::vector<std::string> events;
    button->addAction(ControlEvent::touchDown, [&](Control&) { events.push_back("down"); });
    button->addAction(ControlEvent::touchUpInside, [&](Control&) { events.push_back("up in"); });
    button->addAction(ControlEvent::touchUpOutside, [&](Control&) { events.push_back("up out"); });
    {
        auto finger = Finger::press(*button);
        EXPECT_EQ(events, std::vector<std::string>{"down"});
        advance(3s);
    }  // a finger that goes is lifted
    auto finger = Finger::press(*button);
    // (200,300) lies well outside the button's 60x40 frame at (10,10), so the release is reported
    // as touchUpOutside.
    finger.moveTo({200, 300});
    finger.release();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up in", "down", "up out"}));
}

}  // namespace
