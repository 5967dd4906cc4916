#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/IWTimeProgressView.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

class TimeBarTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        bar = std::make_shared<IWTimeProgressView>(kit::Rect{{0, 500}, {300, 14}}, 10);
        bar->awakeFromNib();
    }
    IWColorProgressView& colors() { return *bar->colorProgress(); }
    double labelLeft() { return bar->timeLabel()->frame().origin.x; }
    // Steps of the colour cycle until the shown percentage stops moving; how many it took.
    int stepsToSettle() {
        int count = 0;
        for (int last = -1; last != colors().realProgress(); ++count) {
            last = colors().realProgress();
            steps(1);
        }
        return count - 1;
    }
    // Runs n colour steps (a hair more time, so the last one surely falls due).
    void steps(int n) { advance(kit::Duration(IWColorProgressView::kStepDuration * n + 1e-6)); }
    std::shared_ptr<IWTimeProgressView> bar;
};

// How far the colours have turned: the k for which shown[i] is rainbow[i - k], or -1.
int turnOf(const std::vector<kit::Color>& shown, const std::vector<kit::Color>& rainbow) {
    const int n = static_cast<int>(rainbow.size());
    for (int k = 0; k < n; ++k) {
        bool all = true;
        for (int i = 0; i < n && all; ++i)
            all = shown[static_cast<size_t>(i)] == rainbow[static_cast<size_t>((i - k + n) % n)];
        if (all) return k;
    }
    return -1;
}

TEST_F(TimeBarTest, TheBarWalksOnePercentPerStepWithTheLabelRidingOnItsEnd) {
    EXPECT_EQ(colors().realProgress(), 0);
    EXPECT_EQ(colors().frame(), (kit::Rect{{0, 0}, {300, 1}}));
    EXPECT_EQ(bar->timeLabel()->frame(), (kit::Rect{{0, 1}, {30, 14}}));
    bar->setTime(5);
    EXPECT_EQ(colors().realProgress(), 1);  // the first step runs at once
    steps(24);
    EXPECT_EQ(colors().realProgress(), 25);
    EXPECT_EQ(bar->timeLabel()->text(), "2s");
    steps(25);
    EXPECT_EQ(colors().realProgress(), 50);
    EXPECT_EQ(bar->timeLabel()->text(), "5s");
    advance(kit::Duration(IWTimeProgressView::kLabelMoveDuration));
    EXPECT_DOUBLE_EQ(labelLeft(), 0.5 * 300 - 15);
    EXPECT_DOUBLE_EQ(colors().maskLayer()->frame().size.width, 150);

    // Below the shown percentage: it shrinks the same way.
    bar->setTime(4);
    EXPECT_EQ(stepsToSettle(), 10);
    EXPECT_EQ(colors().realProgress(), 40);

    // At once, without animation: empty, "0s", half the label left of the view.
    bar->setTime(0, false);
    EXPECT_EQ(colors().realProgress(), 0);
    EXPECT_EQ(bar->timeLabel()->text(), "0s");
    advance(kit::Duration(IWTimeProgressView::kLabelMoveDuration));
    EXPECT_DOUBLE_EQ(labelLeft(), -15);
    EXPECT_DOUBLE_EQ(colors().maskLayer()->frame().size.width, 0);
}

TEST_F(TimeBarTest, TimeIsCappedAndRepeatsChangeNothing) {
    bar->setTime(12);
    EXPECT_EQ(bar->time(), 10);
    EXPECT_EQ(colors().progress(), 1);
    advance(kit::Duration(IWColorProgressView::kStepDuration * 100));
    EXPECT_EQ(colors().realProgress(), 100);
    const auto before = colors().gradientLayer().colors();
    bar->setTime(11);  // still 10: nothing new to aim at
    bar->setTime(10);
    EXPECT_EQ(colors().gradientLayer().colors(), before);
    EXPECT_EQ(colors().realProgress(), 100);

    // Nothing a bar can show counts as empty.
    for (double odd :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        colors().setProgress(odd, false);
        EXPECT_EQ(colors().progress(), 0);
        EXPECT_EQ(colors().realProgress(), 0);
    }
    colors().setProgress(-0.3, false);
    EXPECT_EQ(colors().realProgress(), 30);
}

TEST_F(TimeBarTest, TheRainbowCyclesThroughATenSecondRecordingAndStopsWithItsView) {
    const auto rainbow = IWColorProgressView::rainbow();
    ASSERT_EQ(rainbow.size(), 73u);
    EXPECT_EQ(rainbow.front(), rainbow.back());
    EXPECT_EQ(colors().gradientLayer().startPoint(), (kit::Point{0, 0.5}));
    EXPECT_EQ(colors().gradientLayer().endPoint(), (kit::Point{1, 0.5}));
    EXPECT_EQ(colors().gradientLayer().colors(), rainbow);  // still until the first change

    // The recording screen's ten seconds: 0 at once, then one second a tick.
    bar->setTime(0, false);
    bar->setTime(1);
    for (int second = 2; second <= 10; ++second) {
        advance(1s);
        bar->setTime(second);
    }
    advance(1s);
    // A step every 0.08 s from the first change on, each moving the last colour to the front:
    // 126 steps in ten seconds (the last one falls on the very end), so the colours have turned
    // by 126 mod 73 = 53, or one less.
    EXPECT_NEAR(turnOf(colors().gradientLayer().colors(), rainbow), 126 % 73, 1);
    EXPECT_TRUE(colors().isColorAnimate());
    EXPECT_TRUE(colors().layer().animationForKey(IWColorProgressView::kGradientAnimationKey));
    EXPECT_EQ(colors().realProgress(), 100);

    // The cycle has no end of its own; it goes with the view.
    const size_t pendingWithBar = loop().pendingTaskCount();
    EXPECT_GT(pendingWithBar, 0u);
    bar.reset();
    runUntilIdle();
    EXPECT_EQ(loop().pendingTaskCount(), 0u);
    advance(1s);
}

}  // namespace
