/*
 * Tests the clip choice screen that opens from the recording screen's add button. It covers how
 * cell size follows screen width and how stored clips fall into day sections under local-day
 * titles. It also covers choosing single clips or a whole day through the header button, and what
 * Done and close hand back to the strip. Clips come from addEarlierClip at hour offsets from kNow,
 * so a clip's section follows the UTC day of its creation time, while the header title compares
 * with the device's local day. ClipChoiceTest opens the recording screen in SetUp, and openChoice
 * then presents the choice over the recording navigation.
 */
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoManagerCollectionReusableView.h"
#include "capture/IWVideoManagerCollectionViewCell.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"

namespace {

using jvtest::RecordingTest;

// The test clock stands at 2026-06-15 06:00 UTC, 14:00 in the device's zone (UTC+8).
constexpr double kNow = 1781503200;
// Seconds in an hour, for the offsets from kNow.
constexpr double kHour = 3600;

class ClipChoiceTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        open();
    }
    // Opens the clip choice from the recording screen's add button.
    std::shared_ptr<IWVideoChoiceViewController> openChoice() {
        kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kAddClip));
        advance(kit::ViewController::transitionDuration);
        // Null if what the navigation presents is not the clip choice.
        return std::dynamic_pointer_cast<IWVideoChoiceViewController>(
            recordingNav()->presentedViewController());
    }
    std::shared_ptr<IWVideoManagerCollectionReusableView> header(IWVideoChoiceViewController& c,
                                                                 size_t section) {
        // Null if the section's header is of another type.
        return std::dynamic_pointer_cast<IWVideoManagerCollectionReusableView>(
            c.collectionView()->headerForSection(section));
    }
};

// A plain TEST: the size comes from a static function, so no screen is needed.
TEST(ClipChoiceCellSize, FollowsTheScreenWidth) {
    struct Case {
        double width;
        kit::Size want;
    };
    // Each expected cell is three quarters as tall as it is wide, e.g. 113 x 84.75; the 414-point
    // screen gets smaller cells than the 375-point one, so size does not simply grow with width.
    for (const auto& c : {Case{375, {113, 84.75}}, Case{414, {91.5, 68.625}},
                          Case{320, {94.666666666666671, 71}}}) {
        SCOPED_TRACE(c.width);
        const auto got = IWVideoChoiceViewController::cellSizeForScreenWidth(c.width);
        EXPECT_DOUBLE_EQ(got.width, c.want.width);
        EXPECT_DOUBLE_EQ(got.height, c.want.height);
    }
}

TEST_F(ClipChoiceTest, DaysAreUtcDaysNewestFirstUnderLocalDayTitles) {
    const int64_t morning = addEarlierClip("morning.mp4", kNow - 5 * kHour);  // 09:00 today
    const int64_t dawn = addEarlierClip("dawn.mp4", kNow - 6.5 * kHour);  // 07:30 today, UTC 14th
    const int64_t early = addEarlierClip("early.mp4", kNow - 6.4 * kHour);
    const int64_t last = addEarlierClip("last.mp4", kNow - 34 * kHour);  // 04:00 yesterday
    (void)early;
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    auto grid = choice->collectionView();
    // Tracing the offsets, with the clock 6 h past UTC midnight: morning, 5 h back, stays in that
    // UTC day; dawn and early, 6.5 and 6.4 h back, fall into the day before; last, 34 h back,
    // falls one day earlier still, giving sections of 1, 2 and 1.
    ASSERT_EQ(grid->numberOfSections(), 3u);
    EXPECT_EQ(grid->numberOfItems(0), 1u);
    EXPECT_EQ(grid->numberOfItems(1), 2u);
    EXPECT_EQ(grid->numberOfItems(2), 1u);
    // A UTC day that is still today where the phone is reads "今天" as well.
    EXPECT_EQ(header(*choice, 0)->titleLabel()->text(), "今天");
    EXPECT_EQ(header(*choice, 1)->titleLabel()->text(), "今天");
    EXPECT_EQ(header(*choice, 2)->titleLabel()->text(), "昨天");
    // The day button's tag is its section index.
    EXPECT_EQ(header(*choice, 2)->selectButton()->tag(), 2);
    // The cell size matches what cellSizeForScreenWidth gives for 375 points.
    EXPECT_EQ(grid->cellForItem({0, 0})->frame().size, (kit::Size{113, 84.75}));

    // Chosen out of order, handed over as the grid lists them; the strip appends them.
    grid->tapItem({2, 0});
    grid->tapItem({0, 0});
    grid->tapItem({1, 1});
    grid->tapItem({1, 1});  // and taken back
    // The selection also shows on the cell's own button.
    auto cell =
        std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(grid->cellForItem({2, 0}));
    EXPECT_TRUE(cell->button()->isSelected());
    kit::TouchInjector::tap(*choice->doneButton());
    advance(kit::ViewController::transitionDuration);
    EXPECT_FALSE(recordingNav()->presentedViewController());
    // Handed over in grid order, newest section first, so morning comes before last although last
    // was tapped first.
    EXPECT_EQ(stripIds(), (std::vector<int64_t>{morning, last}));
    // Next is enabled once the strip holds clips.
    EXPECT_TRUE(screen()->navigationItem().rightBarButtonItem()->isEnabled());
    (void)dawn;
}

TEST_F(ClipChoiceTest, TheDayButtonSelectsTheWholeDayThenClearsIt) {
    // a and b, 1 h and 2 h back, share the clock's UTC day and make section 0; c, 30 h back, falls
    // into an older section.
    addEarlierClip("a.mp4", kNow - 1 * kHour);
    addEarlierClip("b.mp4", kNow - 2 * kHour);
    addEarlierClip("c.mp4", kNow - 30 * kHour);
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    auto grid = choice->collectionView();
    auto dayButton = header(*choice, 0)->selectButton();
    kit::TouchInjector::tap(*dayButton);
    EXPECT_TRUE(dayButton->isSelected());
    // Selecting the day selects every item of its section, in item order.
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<kit::IndexPath>{{0, 0}, {0, 1}}));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(
            std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(grid->cellForItem({0, i}))
                ->button()
                ->isSelected());
    // A second tap clears the whole day.
    kit::TouchInjector::tap(*dayButton);
    EXPECT_FALSE(dayButton->isSelected());
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());

    // Closing hands nothing over.
    kit::TouchInjector::tap(*dayButton);
    // The day was selected again just before, so the empty strip shows that close throws a
    // selection away.
    kit::TouchInjector::tap(*choice->closeButton());
    advance(kit::ViewController::transitionDuration);
    EXPECT_TRUE(stripIds().empty());
}

TEST_F(ClipChoiceTest, WithoutClipsThereAreNoDaysAndDoneHandsAnEmptyChoice) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    // No stored clips means no sections and so no header.
    EXPECT_EQ(choice->collectionView()->numberOfSections(), 0u);
    kit::TouchInjector::tap(*choice->doneButton());
    advance(kit::ViewController::transitionDuration);
    EXPECT_FALSE(recordingNav()->presentedViewController());
    EXPECT_TRUE(stripIds().empty());
    // With the strip still empty, Next stays disabled.
    EXPECT_FALSE(screen()->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_F(ClipChoiceTest, ACellShownAgainShowsTheChoiceOfItsOwnClip) {
    // 30 clips, one to thirty minutes back with 2 frames each, all within the clock's UTC day, so
    // they make one section of 30 items.
    for (int i = 0; i < 30; ++i)
        addEarlierClip("clip" + std::to_string(i) + ".mp4", kNow - 60 * (i + 1), 2);
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    auto grid = choice->collectionView();
    grid->tapItem({0, 0});
    grid->scrollToItem({0, 29});  // the first rows' cells go to the pool and come back below
    for (const auto& ip : grid->indexPathsForVisibleItems()) {
        auto cell =
            std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(grid->cellForItem(ip));
        // A reused cell must take its selection from the item it now shows, not from the one it
        // showed before.
        EXPECT_EQ(cell->button()->isSelected(), grid->isSelected(ip)) << ip;
    }
    // Back at the top, only the tapped first item shows selected; its neighbour, never tapped,
    // does not.
    grid->setContentOffset({0, 0});
    auto first =
        std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(grid->cellForItem({0, 0}));
    EXPECT_TRUE(first->button()->isSelected());
    EXPECT_FALSE(
        std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(grid->cellForItem({0, 1}))
            ->button()
            ->isSelected());
}

}  // namespace
