/*
 * Tests the subtitle editor and clip preview on a screen opened with two earlier clips, a and b,
 * handed over as the clip choice would. Subtitles are kept per clip id in the screen's subtitles
 * map. They are written when the selected tile changes, edit mode begins or next is tapped. A
 * second tap on the selected tile opens the preview, which plays that clip's file after the fade;
 * back closes it before it closes the screen.
 */
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "capture/IWVideoChoiceViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Finger.h"
#include "kit/ui/TouchInjector.h"
#include "player/IWPlayer.h"
#include "storage/IWVideoManagerEngine.h"

using namespace std::chrono_literals;

namespace {

using jvtest::RecordingTest;

class SubtitleTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        open();
        a = addEarlierClip("a.mp4", 1781500000);
        b = addEarlierClip("b.mp4", 1781500100);
        // As the clip choice hands them over.
        auto choice = std::make_shared<IWVideoChoiceViewController>();
        screen()->videoChoiceViewController(
            *choice, {*IWVideoManagerEngine().getVideo(a), *IWVideoManagerEngine().getVideo(b)});
    }
    // The strip's i-th item in order; at() throws when i is past the end.
    IWVideoEditItemView& tile(size_t i) {
        return *part<IWVideoEditScrollView>(IWRecordPart::kClips)->sortItemAry().at(i);
    }
    kit::TextView& editor() { return *part<kit::TextView>(IWRecordPart::kSubtitleText); }
    // Three outcomes: nullopt when the id has no entry, an inner nullopt for the null marker, or
    // the stored text.
    std::optional<std::optional<std::string>> stored(int64_t id) {
        auto it = screen()->subtitles().find(id);
        if (it == screen()->subtitles().end()) return std::nullopt;
        return it->second;
    }
    // Row ids set by SetUp.
    int64_t a = 0, b = 0;
};

// Switching tiles stores the editor's text for the clip left and loads the next one's. A
// whitespace-only text becomes an empty string on a switch. A long press entering edit mode
// instead stores a blank text as the null marker, hides the editor and shades the strip until a
// tap elsewhere.
TEST_F(SubtitleTest, EachClipKeepsItsOwnSubtitleAndBlankOnesAreStoredByHowEditingEnded) {
    EXPECT_TRUE(screen()->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());

    kit::TouchInjector::tap(tile(0));
    // The editor's tag holds the id of the clip it is editing.
    EXPECT_EQ(editor().tag(), a);
    editor().type("清晨的断桥");
    kit::TouchInjector::tap(tile(1));
    EXPECT_EQ(stored(a), std::optional<std::string>("清晨的断桥"));
    EXPECT_EQ(editor().text(), "");
    editor().type(" \n ");
    kit::TouchInjector::tap(tile(0));
    EXPECT_EQ(stored(b), std::optional<std::string>(""));  // blank, switching clips
    EXPECT_EQ(editor().text(), "清晨的断桥");

    // Edit mode stores what the editor holds and hides it; a blank text becomes the null marker.
    editor().setText("   ");
    {
        auto finger = kit::Finger::press(tile(1));
        // A 500 ms hold counts as the long press that turns on edit mode.
        advance(500ms);
    }
    EXPECT_TRUE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());
    ASSERT_TRUE(stored(a));
    EXPECT_EQ(*stored(a), std::nullopt);
    EXPECT_EQ(part<kit::View>(IWRecordPart::kClipStrip)->backgroundColor(),
              kit::Color::fromRGB(0, 0, 0, 0.45));
    kit::TouchInjector::tap(*window, {200, 100});
    EXPECT_EQ(part<kit::View>(IWRecordPart::kClipStrip)->backgroundColor(), kit::Color::clear());
}

// Text still in the editor when next is tapped reaches the publishing screen under the selected
// clip's id.
TEST_F(SubtitleTest, NextStoresTheSubtitleStillInTheEditor) {
    kit::TouchInjector::tap(tile(1));
    editor().type("湖面像一面镜子");
    ASSERT_TRUE(screen()->navigationItem().rightBarButtonItem()->tap());
    advance(kit::ViewController::transitionDuration);
    auto pub =
        std::dynamic_pointer_cast<jvtest::PubHandoverProbe>(recordingNav()->topViewController());
    ASSERT_TRUE(pub);
    auto& subtitles = pub->subtitles_;
    ASSERT_TRUE(subtitles);
    ASSERT_TRUE(subtitles->count(b));
    EXPECT_EQ(subtitles->at(b), std::optional<std::string>("湖面像一面镜子"));
}

// The editor shows as soon as there is a clip; what is typed there before any clip is chosen
// belongs to the clip chosen next, or, when next comes first, to the strip's first clip.
TEST_F(SubtitleTest, ASubtitleTypedBeforeAnyClipIsChosenIsKept) {
    ASSERT_FALSE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());
    editor().type("断桥残雪");
    kit::TouchInjector::tap(tile(1));
    EXPECT_EQ(editor().tag(), b);
    EXPECT_EQ(editor().text(), "断桥残雪");
    kit::TouchInjector::tap(tile(0));
    EXPECT_EQ(stored(b), std::optional<std::string>("断桥残雪"));
    EXPECT_EQ(editor().text(), "");
    EXPECT_FALSE(stored(0)) << "no clip has the id 0";

    // A fresh screen with the same two clips, and next before any choice.
    restart();
    // After restart no clip is selected, so next files the text under a, the strip's first clip,
    // and b gets no entry.
    editor().type("湖光山色");
    ASSERT_TRUE(screen()->navigationItem().rightBarButtonItem()->tap());
    advance(kit::ViewController::transitionDuration);
    auto pub =
        std::dynamic_pointer_cast<jvtest::PubHandoverProbe>(recordingNav()->topViewController());
    ASSERT_TRUE(pub);
    ASSERT_TRUE(pub->subtitles_);
    ASSERT_TRUE(pub->subtitles_->count(a));
    EXPECT_EQ(pub->subtitles_->at(a), std::optional<std::string>("湖光山色"));
    EXPECT_FALSE(pub->subtitles_->count(b));
}

// Deleting both tiles in edit mode, each confirmed through the alert, turns next off and hides the
// editor.
TEST_F(SubtitleTest, RemovingTheLastClipTurnsNextOffAndHidesTheEditor) {
    part<IWVideoEditScrollView>(IWRecordPart::kClips)->setEditing(true);
    for (int i = 0; i < 2; ++i) {
        kit::TouchInjector::tap(*tile(0).delButton());
        // Button 0 of the alert confirms the deletion.
        kit::AlertView::visibleAlerts().at(0)->tapButton(0);
    }
    EXPECT_FALSE(screen()->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());
}

// The first tap only selects and the second opens the preview. Its player gets a.mp4's file URL
// and starts only after kPreviewFade, when the effect is fully opaque. Back then clears the
// player's url and leaves the screen presented, and a second back closes it.
TEST_F(SubtitleTest, ASecondTapOnTheSelectedClipOpensThePreviewAndBackClosesIt) {
    kit::TouchInjector::tap(tile(0));
    EXPECT_FALSE(screen()->videoPreview());
    kit::TouchInjector::tap(tile(0));
    EXPECT_TRUE(screen()->videoPreview());
    auto effect = part<kit::VisualEffectView>(IWRecordPart::kClipPreview);
    EXPECT_FALSE(effect->isHidden());
    // The preview plays the selected clip's own file once the fade has ended.
    auto player = part<IWPlayer>(IWRecordPart::kClipPreviewPlayer);
    ASSERT_TRUE(player);
    const auto file = IWVideoManagerEngine::getVideoDocument() / "a.mp4";
    EXPECT_EQ(player->url(), kit::Url::fileUrl(file.string()));
    EXPECT_NE(player->state(), IWPlayer::kStatePlaying);
    advance(kit::Duration(IWVideoRecordViewController::kPreviewFade));
    EXPECT_DOUBLE_EQ(effect->alpha(), 1);
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);

    // Back closes the preview, not the screen, and lets the clip go.
    screen()->navigationItem().leftBarButtonItem()->tap();
    advance(kit::Duration(IWVideoRecordViewController::kPreviewFade));
    EXPECT_FALSE(screen()->videoPreview());
    EXPECT_TRUE(effect->isHidden());
    EXPECT_FALSE(player->url());
    EXPECT_NE(player->state(), IWPlayer::kStatePlaying);
    EXPECT_TRUE(root->presentedViewController());
    screen()->navigationItem().leftBarButtonItem()->tap();
    advance(kit::ViewController::transitionDuration);
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
