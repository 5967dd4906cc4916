/*
 * Tests the clip strip on the recording screen. Tiles for stored clips line up in 50 x 80 slots; a
 * tap selects a tile and asks for its preview. A long press starts edit mode with shaking tiles
 * and delete buttons, dragging reorders the clips, and removal waits for a confirmation alert.
 * StripLog records each delegate call as text carrying the tile's tag, so a test can compare the
 * whole sequence in order. ClipStripTest opens the screen, finds the strip and stores three clips,
 * a, b and c, with one timestamp. Tiles are added straight to the strip with addTile, past the
 * screen, which is why one test calls checkNextBtn before tapping Next.
 */
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "capture/IWVideoEditScrollView.h"
#include "kit/media/SystemSound.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Finger.h"
#include "kit/ui/TouchInjector.h"
#include "storage/IWVideoManagerEngine.h"
#include "ui/ViewGeometry.h"

using namespace std::chrono_literals;

namespace {

using jvtest::RecordingTest;

// Each entry is the call's kind followed by the tile's tag, so both the order and the target are
// checked.
struct StripLog : IWVideoEditScrollViewDelegate {
    std::vector<std::string> calls;
    void videoEditScrollViewLongPressItem(IWVideoEditScrollView&, IWVideoEditItemView& i) override {
        calls.push_back("long " + std::to_string(i.tag()));
    }
    void videoEditScrollViewStartEdit(IWVideoEditScrollView&) override { calls.push_back("start"); }
    void videoEditScrollViewEndEdit(IWVideoEditScrollView&) override { calls.push_back("end"); }
    void videoEditScrollViewClickItem(IWVideoEditScrollView&, IWVideoEditItemView& i) override {
        calls.push_back("click " + std::to_string(i.tag()));
    }
    void videoEditScrollViewDelItem(IWVideoEditScrollView&, IWVideoEditItemView& i) override {
        calls.push_back("del " + std::to_string(i.tag()));
    }
};

class ClipStripTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        open();
        strip = part<IWVideoEditScrollView>(IWRecordPart::kClips);
        // All three share one creation time, so tile order comes only from the order of addTile.
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            ids.push_back(addEarlierClip(name, 1781500000));
    }
    // The i-th tile in sortItemAry order; at() throws past the end instead of reading out of
    // range.
    IWVideoEditItemView& tile(size_t i) { return *strip->sortItemAry().at(i); }
    // A tile for a stored clip, as the screen adds one.
    static void addTile(IWVideoEditScrollView& s, int64_t id) {
        // Loads the clip's row and a cover sized for the strip, then hands both to the strip with
        // the id as the tile's tag.
        auto clip = IWVideoRecordEngine::storedClip(id, IWVideoEditScrollView::kCoverSize);
        s.addVideo(id, std::move(clip.row), std::move(clip.cover));
    }
    // The tile's middle in the window, where a finger lands on it.
    kit::Point middleOf(const kit::View& v) {
        auto b = v.bounds();
        // Converted into window coordinates, where fingers are placed.
        return v.convertPointTo({b.size.width / 2, b.size.height / 2}, window.get());
    }
    std::vector<std::string> published() {
        std::vector<std::string> names;
        // A row without a name shows as "?" so it still appears in the comparison.
        for (const auto& row : strip->getVideoList())
            names.push_back(row.video_name.value_or("?"));
        return names;
    }

    std::shared_ptr<IWVideoEditScrollView> strip;
    std::vector<int64_t> ids;
};

TEST_F(ClipStripTest, TilesLineUpAndATapSelectsThenAsksForThePreview) {
    for (auto id : ids)
        addTile(*strip, id);
    // Slots sit side by side at x = 50 * i, so the third tile starts at 100 and the content is 150
    // wide.
    EXPECT_EQ(tile(0).frame(), (kit::Rect{{0, 0}, {50, 80}}));
    EXPECT_EQ(tile(2).frame(), (kit::Rect{{100, 0}, {50, 80}}));
    EXPECT_EQ(strip->contentSize(), (kit::Size{150, 80}));
    EXPECT_TRUE(tile(0).coverImageView()->image());

    auto log = std::make_shared<StripLog>();
    strip->setVsdelegate(log);
    // The first tap selects and shows the play button without asking to play; a second tap on the
    // same tile turns play on.
    kit::TouchInjector::tap(tile(1));
    EXPECT_TRUE(tile(1).selected());
    EXPECT_FALSE(tile(1).play());
    EXPECT_FALSE(tile(1).playButton()->isHidden());
    EXPECT_EQ(tile(1).coverImageView()->layer().borderColor(), kit::Color::fromRGB(0, 153, 224, 1));
    kit::TouchInjector::tap(tile(1));
    EXPECT_TRUE(tile(1).play());
    // Selecting another tile clears the previous one's selection and turns its border back to
    // white.
    kit::TouchInjector::tap(tile(2));
    EXPECT_FALSE(tile(1).selected());
    EXPECT_TRUE(tile(2).selected());
    EXPECT_FALSE(tile(2).play());
    EXPECT_EQ(tile(1).coverImageView()->layer().borderColor(), kit::Color::white());
    // Each tap reaches the delegate, the second one on an already selected tile included.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"click " + std::to_string(ids[1]),
                                                    "click " + std::to_string(ids[1]),
                                                    "click " + std::to_string(ids[2])}));
}

TEST_F(ClipStripTest, ALongPressStartsEditModeAndATapOutsideEndsIt) {
    for (auto id : ids)
        addTile(*strip, id);
    auto log = std::make_shared<StripLog>();
    strip->setVsdelegate(log);
    {
        auto finger = kit::Finger::press(tile(0));
        // Holding for 500 ms counts as a long press; the vibration count shows it was felt once.
        advance(500ms);
    }
    EXPECT_EQ(kit::SystemSound::playedCount(kit::SystemSound::kVibrate), 1);
    EXPECT_TRUE(strip->editing());
    // In edit mode each of the three tiles shakes with a running animation, shows its delete
    // button and can be dragged.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(tile(i).shake());
        EXPECT_TRUE(tile(i).layer().animationForKey(IWVideoEditItemView::kShakeAnimationKey));
        EXPECT_FALSE(tile(i).delButton()->isHidden());
        EXPECT_TRUE(tile(i).pan());
    }
    // Again while editing: buzzes and tells of the press, but edit mode does not start twice.
    {
        auto finger = kit::Finger::press(tile(2));
        advance(500ms);
    }
    EXPECT_EQ(kit::SystemSound::playedCount(kit::SystemSound::kVibrate), 2);
    // A tap on a tile in edit mode selects nothing but is still told.
    kit::TouchInjector::tap(tile(1));
    EXPECT_FALSE(tile(1).selected());
    // A tap on the window outside the tiles ends edit mode.
    kit::TouchInjector::tap(*window, {200, 100});
    EXPECT_FALSE(strip->editing());
    EXPECT_FALSE(tile(0).shake());
    EXPECT_FALSE(tile(0).layer().animationForKey(IWVideoEditItemView::kShakeAnimationKey));
    EXPECT_TRUE(tile(0).delButton()->isHidden());
    EXPECT_FALSE(tile(0).pan());
    // "start" comes before the first "long", and the second long press adds only "long", with no
    // second "start".
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "long " + std::to_string(ids[0]),
                                                    "long " + std::to_string(ids[2]),
                                                    "click " + std::to_string(ids[1]), "end"}));
    // The window's recogniser went with edit mode: another tap there tells nobody.
    const auto recognizers = window->gestureRecognizers().size();
    EXPECT_EQ(recognizers, 0u);
}

TEST_F(ClipStripTest, DraggingTheThirdClipOntoTheFirstChangesThePublishedOrder) {
    for (auto id : ids)
        addTile(*strip, id);
    auto third = strip->itemAry()[2];
    auto finger = kit::Finger::press(*third);
    advance(500ms);  // the long press begins and the same press drags
    EXPECT_FALSE(third->shake());
    // While dragged, the tile is dimmed to 0.7 and stops shaking.
    EXPECT_DOUBLE_EQ(third->alpha(), 0.7);
    // Slides in 12 steps to 10 points left of the first tile's middle at the same height; dropping
    // there puts the third tile in slot 0.
    finger.slideTo({middleOf(*strip->itemAry()[0]).x - 10, finger.location().y}, 12);
    finger.release();
    // Lets the drop settle before frames and alpha are read.
    advance(300ms);
    EXPECT_EQ(published(), (std::vector<std::string>{"c.mp4", "a.mp4", "b.mp4"}));
    // Back at full alpha and shaking again, since the long press left the strip in edit mode.
    EXPECT_DOUBLE_EQ(third->alpha(), 1);
    EXPECT_TRUE(third->shake());
    EXPECT_EQ(third->frame(), (kit::Rect{{0, 0}, {50, 80}}));

    // Next hands the clips in that order to publishing.
    kit::TouchInjector::tap(*window, {200, 100});
    screen()->checkNextBtn();  // the tiles came in past the screen
    ASSERT_TRUE(screen()->navigationItem().rightBarButtonItem()->tap());
    advance(kit::ViewController::transitionDuration);
    auto pub =
        std::dynamic_pointer_cast<jvtest::PubHandoverProbe>(recordingNav()->topViewController());
    ASSERT_TRUE(pub);
    auto& videos = pub->videos_;
    ASSERT_TRUE(videos);
    ASSERT_EQ(videos->size(), 3u);
    // The probe got the clips in the dragged order, c first and b last.
    EXPECT_EQ((*videos)[0].video_name, "c.mp4");
    EXPECT_EQ((*videos)[2].video_name, "b.mp4");
}

TEST_F(ClipStripTest, ADragLetGoOverNothingOrCancelledGoesBackToItsSlot) {
    for (auto id : ids)
        addTile(*strip, id);
    // Edit mode is set directly, so a drag starts with the press and needs no long press.
    strip->setEditing(true);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        auto first = strip->itemAry()[0];
        auto finger = kit::Finger::press(*first);
        // 200 points down takes the tile off the strip, over no other slot.
        finger.slideTo({finger.location().x, finger.location().y + 200}, 5);  // below the strip
        if (cancel)
            finger.cancel();
        else
            finger.release();
        advance(300ms);
        // Either way the tile returns to slot 0 at full alpha, still shaking, and the order stays
        // a, b, c.
        EXPECT_EQ(first->frame(), (kit::Rect{{0, 0}, {50, 80}}));
        EXPECT_DOUBLE_EQ(first->alpha(), 1);
        EXPECT_TRUE(first->shake());
        EXPECT_EQ(published(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    }
}

TEST_F(ClipStripTest, RemovingAsksFirstAndTakesExactlyThePressedTile) {
    addTile(*strip, ids[0]);
    addTile(*strip, ids[1]);
    addTile(*strip, ids[0]);  // the same clip twice, as the clip choice allows
    auto log = std::make_shared<StripLog>();
    strip->setVsdelegate(log);
    strip->setEditing(true);
    // Kept as a pointer so the same tile can be checked after others are removed.
    auto last = strip->itemAry()[2];

    kit::TouchInjector::tap(*last->delButton());
    auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "确定移除？");
    EXPECT_EQ(alerts[0]->buttonTitle(0), "确定");
    EXPECT_EQ(alerts[0]->buttonTitle(1), "取消");
    // Button 1 cancels: all three tiles stay.
    alerts[0]->tapButton(1);
    EXPECT_EQ(strip->itemAry().size(), 3u);

    // The middle one: it goes at once and the last slides left.
    auto middle = strip->itemAry()[1];
    kit::TouchInjector::tap(*middle->delButton());
    // Button 0 confirms; the middle tile leaves its superview at once, the last moves to x = 50
    // and the content shrinks to 100.
    kit::AlertView::visibleAlerts().at(0)->tapButton(0);
    EXPECT_FALSE(middle->superview());
    EXPECT_EQ(IW::left(*last), 50);
    EXPECT_EQ(strip->contentSize(), (kit::Size{100, 80}));

    // One of the equal pair: the pressed one goes, the other stays.
    kit::TouchInjector::tap(*last->delButton());
    kit::AlertView::visibleAlerts().at(0)->tapButton(0);
    ASSERT_EQ(strip->itemAry().size(), 1u);
    // The tile left is the other one with the same tag, so removal goes by tile, not by tag.
    EXPECT_NE(strip->itemAry()[0], last);
    EXPECT_EQ(strip->itemAry()[0]->tag(), ids[0]);
    // "start" comes from setEditing(true); the delegate hears one "del" per confirmed removal and
    // nothing for the cancelled one.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "del " + std::to_string(ids[1]),
                                                    "del " + std::to_string(ids[0])}));
    // The clips themselves stay.
    EXPECT_TRUE(IWVideoManagerEngine().getVideo(ids[1]));
    // The three files written in SetUp are all still there.
    EXPECT_EQ(clipFiles().size(), 3u);
}

}  // namespace

namespace {

TEST_F(ClipStripTest, EditModeEndsWhenTheScreenGoesAway) {
    for (auto id : ids)
        addTile(*strip, id);
    strip->setEditing(true);
    // Edit mode puts one recogniser on the window; presenting the clip choice over the screen ends
    // edit mode and takes it away.
    EXPECT_EQ(window->gestureRecognizers().size(), 1u);
    kit::TouchInjector::tap(
        *part<kit::Button>(IWRecordPart::kAddClip));  // the clip choice covers the screen
    advance(kit::ViewController::transitionDuration);
    EXPECT_FALSE(strip->editing());
    EXPECT_TRUE(window->gestureRecognizers().empty());

    // A strip that leaves its window takes its recogniser along too.
    auto loose = std::make_shared<IWVideoEditScrollView>(kit::Rect{{0, 0}, {300, 80}});
    window->addSubview(loose);
    addTile(*loose, ids[0]);
    loose->setEditing(true);
    EXPECT_EQ(window->gestureRecognizers().size(), 1u);
    // Leaving the window takes the recogniser away even while the strip is still editing.
    loose->removeFromSuperview();
    EXPECT_TRUE(window->gestureRecognizers().empty());
}

}  // namespace
