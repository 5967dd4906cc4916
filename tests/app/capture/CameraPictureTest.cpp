/*
 * Checks that the recording screen's preview layer holds the synthetic camera's newest picture,
 * both idle and while recording, and that a clip previewed from the strip plays its own frames
 * turned upright. showsCameraFrame rebuilds the picture the test camera would produce for a given
 * position and frame index. It then compares that picture byte for byte with the layer's current
 * frame. The tests move the manual clock and expect the frame index to advance at 30 frames a
 * second.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CaptureFixture.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureTestPicture.h"
#include "kit/ui/Finger.h"
#include "kit/ui/TouchInjector.h"
#include "player/IWPlayer.h"
#include "storage/IWVideoManagerEngine.h"

using namespace std::chrono_literals;

namespace {

using jvtest::RecordingTest;

// The camera's picture as the screen's preview layer holds it, against the synthetic camera.
bool showsCameraFrame(const kit::CaptureVideoPreviewLayer& layer, kit::CaptureDevicePosition at,
                      int frame) {
    auto picture = layer.currentFrame();
    // Gives false when the layer has no frame yet and also when it holds another index, so a stale
    // picture fails even if its pixels would match.
    if (!picture || layer.currentFrameIndex() != frame) return false;
    // The time argument is the index at 30 frames a second, e.g. frame 45 gives 1.5 s; memcmp only
    // runs once both sizes have matched, so it never reads past a smaller picture.
    const auto want = kit::captureTestPicture(640, 480, at, frame, frame / 30.0);
    return picture->pixelWidth() == want.width && picture->pixelHeight() == want.height &&
           std::memcmp(picture->bytes().data(), want.pixels.data(), want.pixels.size()) == 0;
}

TEST_F(RecordingTest, ThePreviewShowsTheCamerasNewestFrameIdleAndWhileRecording) {
    open();
    auto s = screen();
    auto layer = s->engine().captureVideoPreviewLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->videoGravity(), kit::VideoGravity::resizeAspectFill);
    EXPECT_EQ(layer->frameQuarterTurns(), 1) << "the sideways sensor stands upright";
    // Whatever index the camera reached while the screen opened is the base; each later check adds
    // 30 per second of clock.
    const int first = layer->currentFrameIndex();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(showsCameraFrame(*layer, kit::CaptureDevicePosition::back, first));

    // One second on the kit clock at 30 frames a second is first + 30.
    advance(1s);
    EXPECT_TRUE(showsCameraFrame(*layer, kit::CaptureDevicePosition::back, first + 30));

    // While the button is held the camera goes on moving in the preview.
    {
        auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
        ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
        const int pressed = layer->currentFrameIndex();
        // Half a second after the record timer runs is 15 frames past the index read at that
        // moment.
        advance(500ms);
        EXPECT_TRUE(showsCameraFrame(*layer, kit::CaptureDevicePosition::back, pressed + 15));
    }
    answerPlace(kit::Coordinate2D{30.25, 120.16});
    ASSERT_TRUE(settle());

    // After the camera toggles, the front camera's picture is expected at whatever index the layer
    // shows, so this checks the position and not the count.
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kToggleCamera));
    EXPECT_TRUE(
        showsCameraFrame(*layer, kit::CaptureDevicePosition::front, layer->currentFrameIndex()));
}

TEST_F(RecordingTest, APreviewedClipShowsItsOwnFramesUpright) {
    open();
    ASSERT_TRUE(recordClip(2s));
    auto s = screen();
    auto& tile = *part<IWVideoEditScrollView>(IWRecordPart::kClips)->sortItemAry().at(0);
    kit::TouchInjector::tap(tile);
    // The first tap selects the tile and the second asks for its preview, as the strip tests show.
    kit::TouchInjector::tap(tile);
    ASSERT_TRUE(s->videoPreview());
    advance(kit::Duration(IWVideoRecordViewController::kPreviewFade));
    auto player = part<IWPlayer>(IWRecordPart::kClipPreviewPlayer);
    ASSERT_EQ(player->state(), IWPlayer::kStatePlaying);
    advance(1s);
    const auto& layer = player->playerLayer();
    // Waits until the shown frame is at most one 30 fps frame (1/30 s, with 1e-6 of slack for
    // rounding) behind the player item's time.
    ASSERT_TRUE(runUntil([&] {
        return layer.isReadyForDisplay() &&
               layer.currentFrameTime() >= player->avPlayerItem()->currentTime() - 1.0 / 30 - 1e-6;
    }));
    EXPECT_EQ(layer.frameQuarterTurns(), 1);
    // Stored as the sensor reads it, at most the clip's own 640 x 480.
    EXPECT_NEAR(layer.currentFrame()->pixelWidth() * 3, layer.currentFrame()->pixelHeight() * 4, 4);
    EXPECT_LE(layer.currentFrame()->pixelWidth(), 640);
}

}  // namespace
