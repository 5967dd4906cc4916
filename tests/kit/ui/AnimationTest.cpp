/*
 * Checks block-based view animation: the model value changes as soon as the block runs, while the
 * layer holds a keyed animation whose completion fires after delay plus duration on the AppTest
 * clock. Later tests cover a newer animation of the same key replacing an older one, a block that
 * animates several keys reporting once, repeating animations, the presentation value along a
 * curve, and changes outside a block or under performWithoutAnimation adding no animation. The
 * last test checks that the static dropAllAnimations releases completions that keep their own view
 * alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/View.h"

using namespace std::chrono_literals;

namespace {

using kit::AnimationCurve;
using kit::Rect;
using kit::View;

class AnimationTest : public kit::testing::AppTest {};

TEST_F(AnimationTest, ModelChangesAtOnceAndCompletionFollowsDelayPlusDuration) {
    struct Case {
        const char* name;
        double duration;
        double delay;
    };
    const Case cases[] = {{"plain", 0.5, 0}, {"delayed", 0.6, 0.4}, {"instant", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
        std::vector<bool> finished;
        View::animate(
            c.duration, c.delay, {}, [&] { v->setAlpha(0.2); },
            [&](bool f) { finished.push_back(f); });
        EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
        // Even the zero-duration case leaves an opacity animation on the layer until the clock
        // moves.
        ASSERT_NE(v->layer().animationForKey("opacity"), nullptr);
        // The completion must not come even 10 ms early: the delayed case waits 0.99 s of its 1.0
        // s total. The instant case skips this wait and still needs the next 10 ms step to report.
        if (c.duration + c.delay > 0) {
            advance(kit::Duration(c.duration + c.delay - 0.01));
            EXPECT_TRUE(finished.empty());
        }
        advance(10ms);
        EXPECT_EQ(finished, std::vector<bool>{true});
        EXPECT_EQ(v->layer().animationForKey("opacity"), nullptr);
    }
}

TEST_F(AnimationTest, ANewerAnimationOfTheSamePropertyReplacesTheOlder) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<std::string> log;
    View::animate(
        1.0, [&] { v->setAlpha(0); },
        [&](bool f) { log.push_back(std::string("first ") + (f ? "yes" : "no")); });
    View::animate(
        1.0,
        [&] {
            v->setFrame({5, 5, 10, 10});
        },
        [&](bool f) { log.push_back(std::string("frame ") + (f ? "yes" : "no")); });
    // At 300 ms the first alpha animation is still running when the second one replaces it.
    advance(300ms);
    View::animate(
        0.5, [&] { v->setAlpha(1); },
        [&](bool f) { log.push_back(std::string("second ") + (f ? "yes" : "no")); });
    runUntilIdle();
    // The replaced one reports at once (on the next turn), not at its own end.
    EXPECT_EQ(log, (std::vector<std::string>{"first no"}));
    advance(500ms);
    EXPECT_EQ(log, (std::vector<std::string>{"first no", "second yes"}));
    // The frame animation, untouched by the alpha replacement, ends at its own 1 s mark: 300 + 500
    // + 200 ms.
    advance(200ms);
    EXPECT_EQ(log, (std::vector<std::string>{"first no", "second yes", "frame yes"}));
}

TEST_F(AnimationTest, ABlockChangingSeveralPropertiesReportsOnceAndFailsIfAnyIsReplaced) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<bool> finished;
    View::animate(
        1.0,
        [&] {
            v->setAlpha(0);
            v->setTransform(kit::AffineTransform::makeScale(1.5, 1.5));
        },
        [&](bool f) { finished.push_back(f); });
    EXPECT_EQ(v->layer().animationKeys(), (std::vector<std::string>{"opacity", "transform"}));
    // Removing one of the block's animations does not report at once; the block waits for the
    // remaining opacity animation and then reports false because one part was removed.
    v->layer().removeAnimation("transform");
    advance(500ms);
    EXPECT_TRUE(finished.empty());  // opacity still runs
    advance(500ms);
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(AnimationTest, RepeatingAnimationsRunUntilRemoved) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<bool> finished;
    View::animate(
        1.0, 0, {.curve = AnimationCurve::easeIn, .repeat = true, .autoreverse = true},
        [&] { v->setTransform(kit::AffineTransform::makeScale(0.8, 0.8)); },
        [&](bool f) { finished.push_back(f); });
    // Ten minutes on, the repeating animation is still there and its completion has not run.
    advance(600s);
    const kit::Animation* a = v->layer().animationForKey("transform");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->repeatsForever());
    EXPECT_TRUE(a->autoreverses);
    EXPECT_EQ(a->curve, AnimationCurve::easeIn);
    EXPECT_TRUE(finished.empty());
    v->layer().removeAllAnimations();
    // Removal reports false, but only on the next turn of the loop.
    runUntilIdle();
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(AnimationTest, PresentationValueFollowsTheCurveAndBeginFromCurrentStateStartsThere) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::performWithoutAnimation([&] { v->setAlpha(0); });
    View::animate(1.0, 0, {.curve = AnimationCurve::linear}, [&] { v->setAlpha(1); });
    advance(250ms);
    // Linear from 0 to 1 over 1 s, so at 250 ms the presented opacity is 0.25 while the model is
    // already 1.
    EXPECT_NEAR(v->layer().presentationOpacity(), 0.25, 1e-9);

    View::animate(1.0, 0, {.beginFromCurrentState = true, .curve = AnimationCurve::linear},
                  [&] { v->setAlpha(0); });
    const kit::Animation* a = v->layer().animationForKey("opacity");
    ASSERT_NE(a, nullptr);
    // With beginFromCurrentState the new animation starts from the presented 0.25, not from the
    // model value of 1.
    EXPECT_NEAR(std::get<double>(a->fromValue), 0.25, 1e-9);
    // Without the option the animation starts from the old model value.
    View::animate(1.0, [&] { v->setAlpha(0.5); });
    // The previous block left the model at 0, so that is where this animation starts.
    EXPECT_NEAR(std::get<double>(v->layer().animationForKey("opacity")->fromValue), 0, 1e-9);
}

TEST_F(AnimationTest, ABlockThatChangesNothingStillCompletesAfterItsTime) {
    std::vector<bool> finished;
    View::animate(
        0.6, [] {}, [&](bool f) { finished.push_back(f); });
    // With nothing animated, the completion still waits the full 0.6 s: nothing at 590 ms, true at
    // 600 ms.
    advance(590ms);
    EXPECT_TRUE(finished.empty());
    advance(10ms);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(AnimationTest, ChangesOutsideABlockOrInsidePerformWithoutAnimationLeaveNoAnimation) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    // Set outside any block, so no animation is added.
    v->setAlpha(0.5);
    View::animate(1.0, [&] { View::performWithoutAnimation([&] { v->setCenter({3, 3}); }); });
    EXPECT_TRUE(v->layer().animationKeys().empty());
}

TEST_F(AnimationTest, AViewMadeAndDroppedInsideABlockLeavesNothingBehind) {
    auto kept = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<bool> finished;
    View::animate(
        0.5,
        [&] {
            auto temporary = std::make_shared<View>(Rect{0, 0, 10, 10});
            temporary->setAlpha(0);
            kept->setAlpha(0);
        },
        [&](bool f) { finished.push_back(f); });
    // The temporary view is gone once the block returns, yet the completion still reports true at
    // the block's 0.5 s.
    advance(500ms);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(AnimationTest, ResetBreaksCompletionsThatHoldTheirOwnView) {
    // A completion that holds its view would otherwise keep both alive forever.
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::weak_ptr<View> watch = v;
    View::animate(
        1.0, 0, {.repeat = true}, [&] { v->setAlpha(0); }, [v](bool) { (void)v; });
    v.reset();
    // The layer's animation still holds the completion, and through it the view, so dropping v
    // does not free it.
    EXPECT_FALSE(watch.expired());
    kit::Layer::dropAllAnimations();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
