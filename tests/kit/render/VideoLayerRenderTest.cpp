/*
 * Checks that video reaches the screen upright and placed as its layer asks. A player view plays a
 * numbered movie that is stored turned a quarter and is sought to 1.7 s, which must show the
 * number 17. A capture preview layer must show the newest frame of a running session's test
 * picture, turned to match the view. Each case waits on the run loop with runUntil or moves the
 * clock with advance before rendering, then reads the pixels back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureTestPicture.h"
#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PlayerLayer.h"
#include "kit/media/UrlAsset.h"
#include "kit/render/Renderer.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Window.h"
#include "tests/support/NumberedMovie.h"

using namespace std::chrono_literals;

namespace {

using namespace kit;

class VideoLayerRenderTest : public kit::testing::AppTest {
protected:
    void TearDown() override {
        loop().reset();
        AppTest::TearDown();
    }
    std::shared_ptr<Image> render(const View& view) { return Renderer::shared().render(view, 1); }
};

TEST_F(VideoLayerRenderTest, APlayerLayerDrawsItsFrameUprightWhereItsGravityPlacesIt) {
    // Filmed sideways: stored 160 x 120 with a quarter turn, shown 120 wide and 160 high.
    const auto file = home() / "portrait.mp4";
    jvtest::writeNumberedMovie(file, 120, 160, 10, 30, 90);
    struct Case {
        const char* name;
        VideoGravity gravity;
        Rect frame;    // of the view, in the window
        Rect picture;  // where the picture lands, in the view
    };
    // Worked placement for a picture shown 120 x 160 (3:4): in 240 x 160 the height fits, so the
    // picture is 120 wide with x = (240-120)/2 = 60. In 120 x 320 the width fits, so it is 160
    // high with y = (320-160)/2 = 80. Filling 120 x 120 scales it to 160 high, so y = -20.
    const Case cases[] = {
        {"fitted in a wide view", VideoGravity::resizeAspect, {0, 0, 240, 160}, {60, 0, 120, 160}},
        {"fitted in a tall view", VideoGravity::resizeAspect, {0, 0, 120, 320}, {0, 80, 120, 160}},
        {"stretched", VideoGravity::resize, {0, 0, 240, 160}, {0, 0, 240, 160}},
        {"filling a square", VideoGravity::resizeAspectFill, {0, 0, 120, 120}, {0, -20, 120, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>(Rect{0, 0, 400, 400});
        auto item = PlayerItem::create(UrlAsset::create(Url::fileUrl(file.string())));
        auto player = Player::create(item);
        auto view = PlayerView::create(c.frame);
        view->setBackgroundColor(Color::black());
        view->playerLayer().setVideoGravity(c.gravity);
        view->playerLayer().setPlayer(player);
        window->addSubview(view);
        // Seeking before the item is ready to play is not relied on, so the wait comes first.
        ASSERT_TRUE(runUntil([&] { return item->status() == PlayerItem::Status::readyToPlay; }));
        player->seekTo(1.7);
        // The layer's frame time must match the sought time within 1e-6. Otherwise an earlier
        // decoded frame could be read instead of the one at 1.7 s.
        ASSERT_TRUE(runUntil([&] {
            auto frame = view->playerLayer().currentFrame();
            return frame && std::abs(view->playerLayer().currentFrameTime() - 1.7) < 1e-6;
        }));
        EXPECT_EQ(view->playerLayer().frameQuarterTurns(), 1);

        auto picture = render(*view);
        // Only the part of the picture inside the view can be read.
        Rect visible = c.picture;
        // A negative origin means the picture spills past the view, so only the visible square is
        // read for the number. The background check below is skipped because no band of background
        // exists.
        if (visible.origin.y < 0) {
            EXPECT_EQ(jvtest::readNumber(*picture, {0, 0, 120, 120}), 17) << "read at mid-height";
            EXPECT_TRUE(jvtest::standsUpright(*picture, {0, -20, 120, 160}));
            continue;
        }
        EXPECT_EQ(jvtest::readNumber(*picture, visible), 17);
        EXPECT_TRUE(jvtest::standsUpright(*picture, visible));
        // Outside the picture the view's own background shows.
        if (visible.origin.x > 0) {
            // Half the left band's width at mid-height, for example x = 60 / 2 = 30, y = 80, lies
            // in the view's black background.
            auto p = picture->pixel(static_cast<int>(visible.origin.x / 2), 80);
            EXPECT_EQ(p, (Rgba8{0, 0, 0, 255}));
        }
    }
}

TEST_F(VideoLayerRenderTest, ThePreviewLayerDrawsTheCamerasNewestFrameUpright) {
    auto session = std::make_shared<CaptureSession>();
    session->setSessionPreset(CaptureSessionPreset::k640x480);
    auto cameras = CaptureDevice::devices(CaptureMediaType::video);
    ASSERT_EQ(cameras.size(), 2u);
    auto layer = std::make_shared<CaptureVideoPreviewLayer>(session);
    layer->setFrame({0, 0, 480, 640});
    layer->setVideoGravity(VideoGravity::resizeAspectFill);
    auto view = std::make_shared<View>(Rect{0, 0, 480, 640});
    view->layer().addSublayer(layer);

    // Without a running session with a camera there is no picture.
    EXPECT_FALSE(layer->currentFrame());
    auto back = CaptureDeviceInput::create(cameras[0]);
    ASSERT_TRUE(back);
    session->addInput(*back);
    EXPECT_FALSE(layer->currentFrame());
    session->startRunning();

    struct Step {
        const char* name;
        Duration advanceBy;
        bool front;
        int frame;  // the camera's frame since the session started
    };
    // Frames count at 30 per second from the session's start, and the count goes on through a
    // camera swap. 1.5 s gives 45, 34 ms more gives 46 since a frame lasts about 33.3 ms, and 1 s
    // later gives 76.
    const Step steps[] = {
        {"at once", 0s, false, 0},
        {"1.5 s on", 1500ms, false, 45},
        {"a frame later", 34ms, false, 46},
        {"the front camera", 1s, true, 76},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        advance(s.advanceBy);
        if (s.front) {
            // The input swap is grouped between begin and commit, so the session changes cameras
            // in one step.
            session->beginConfiguration();
            session->removeInput(session->inputWithMediaType(CaptureMediaType::video));
            auto front = CaptureDeviceInput::create(cameras[1]);
            ASSERT_TRUE(front);
            session->addInput(*front);
            session->commitConfiguration();
        }
        EXPECT_EQ(layer->currentFrameIndex(), s.frame);
        const auto position = s.front ? CaptureDevicePosition::front : CaptureDevicePosition::back;
        // The expected 640 x 480 picture is turned clockwise to 480 x 640. This equals the layer's
        // frame, so aspect fill neither crops nor scales it.
        const RgbaFrame upright =
            rotatedClockwise(captureTestPicture(640, 480, position, s.frame, s.frame / 30.0), 90);
        auto picture = render(*view);
        ASSERT_EQ(picture->pixelWidth(), upright.width);
        int differing = 0, samples = 0;
        for (int y = 4; y < upright.height; y += 37) {
            for (int x = 3; x < upright.width; x += 29) {
                const uint8_t* want = upright.pixel(x, y);
                const Rgba8 got = picture->pixel(x, y);
                ++samples;
                // A sample differs if any colour channel is off by more than 8, and fewer than one
                // sample in twenty may differ.
                if (std::abs(got.r - want[0]) > 8 || std::abs(got.g - want[1]) > 8 ||
                    std::abs(got.b - want[2]) > 8)
                    ++differing;
            }
        }
        // Bars meet along edges where sampling blends them; nearly every sample matches.
        EXPECT_LT(differing, samples / 20) << differing << " of " << samples;
    }
    session->stopRunning();
    // Once the session stops, the layer keeps no frame.
    EXPECT_FALSE(layer->currentFrame());
}

}  // namespace
