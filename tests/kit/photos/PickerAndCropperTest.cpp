/*
 * Drives the image picker and the image cropper view controller and records what they tell their
 * delegates. The picker hands over a pick scripted in advance, as the original image or also as
 * the edited one when editing is allowed, and camera availability comes from settings. The cropper
 * maps the frame it was given onto the picture's pixels, keeps zoom between the first size and its
 * maximum, pulls drags back so the picture covers the frame, and passes its crop to the delegate
 * on confirm.
 */
#include <gtest/gtest.h>

#include "kit/base/Settings.h"
#include "kit/photos/ImageCropperViewController.h"
#include "kit/photos/ImagePickerController.h"
#include "kit/testing/AppTest.h"

namespace {

class PickerAndCropperTest : public kit::testing::AppTest {};

// Four quadrants of distinct colours, so a crop shows where it was taken from.
std::shared_ptr<kit::Image> quadrants(int side) {
    // The left half has no red and the right half full red; the top half has no green and the
    // bottom half full green. For side 8, x = 4 is the first column on the right.
    auto image = std::make_shared<kit::Image>(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            image->setPixel(x, y,
                            {static_cast<uint8_t>(right ? 255 : 0),
                             static_cast<uint8_t>(bottom ? 255 : 0), 0, 255});
        }
    return image;
}

struct PickerRecorder : kit::ImagePickerControllerDelegate {
    void didFinishPicking(kit::ImagePickerController&, const kit::ImagePickerInfo& info) override {
        picked.push_back(info);
    }
    void didCancel(kit::ImagePickerController&) override { ++cancelled; }
    std::vector<kit::ImagePickerInfo> picked;
    int cancelled = 0;
};

struct CropRecorder : kit::ImageCropperDelegate {
    void didFinish(kit::ImageCropperViewController&, std::shared_ptr<const kit::Image> i) override {
        cropped = std::move(i);
    }
    void didCancel(kit::ImageCropperViewController&) override { ++cancelled; }
    std::shared_ptr<const kit::Image> cropped;
    int cancelled = 0;
};

TEST_F(PickerAndCropperTest, ThePickerHandsOverTheScriptedPicture) {
    auto picker = std::make_shared<kit::ImagePickerController>();
    auto recorder = std::make_shared<PickerRecorder>();
    picker->setDelegate(recorder);
    // With no scripted pick, userPicks hands over nothing.
    EXPECT_FALSE(picker->userPicks()) << "picked without a script";

    auto photo = quadrants(8);
    kit::ImagePickerController::setScriptedPick(
        kit::ImagePickerInfo{kit::kMediaTypeImage, photo, {}});
    EXPECT_TRUE(picker->userPicks());
    picker->setAllowsEditing(true);
    // With editing allowed, the same scripted picture is also handed over as the edited image; the
    // first pick had no edited image.
    EXPECT_TRUE(picker->userPicks());
    picker->userCancels();
    ASSERT_EQ(recorder->picked.size(), 2u);
    EXPECT_EQ(recorder->picked[0].originalImage, photo);
    EXPECT_FALSE(recorder->picked[0].editedImage);
    EXPECT_EQ(recorder->picked[1].editedImage, photo);
    EXPECT_EQ(recorder->cancelled, 1);

    // A setting of "0" makes only the front camera unavailable; the rear camera still reports
    // available.
    kit::Settings::shared().set("device.camera.front.available", "0");
    EXPECT_FALSE(kit::ImagePickerController::isCameraDeviceAvailable(kit::CameraDevice::front));
    EXPECT_TRUE(kit::ImagePickerController::isCameraDeviceAvailable(kit::CameraDevice::rear));
}

TEST_F(PickerAndCropperTest, TheCropperCutsThePixelsUnderItsFrame) {
    // A 200 x 200 picture under a 100 x 100 frame: first 100 points wide, so one point is two
    // pixels and the whole picture is under the frame.
    auto photo = quadrants(200);
    auto cropper =
        std::make_shared<kit::ImageCropperViewController>(photo, kit::Rect{0, 100, 100, 100}, 3);
    EXPECT_EQ(cropper->imageFrame(), (kit::Rect{0, 100, 100, 100}));
    auto whole = cropper->croppedImage();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 200);
    EXPECT_EQ(whole->pixel(10, 10).r, 0);
    EXPECT_EQ(whole->pixel(190, 190).r, 255);

    // Zoomed twice about the centre, dragged to its top-left corner: the red-free, green-free
    // quadrant fills the crop.
    cropper->zoom(2);
    // Doubling about the frame's centre (50, 150) makes the picture 200 points wide with its
    // origin at (-50, 50).
    EXPECT_EQ(cropper->imageFrame(), (kit::Rect{-50, 50, 200, 200}));
    cropper->drag(1000, 1000);  // pulled back so the picture still covers the frame
    // The drag is clamped at (0, 100), where the picture's top-left meets the frame. With 200
    // points over 200 pixels, the frame then covers pixels 0 to 100 in both directions, the
    // top-left quadrant.
    EXPECT_EQ(cropper->imageFrame(), (kit::Rect{0, 100, 200, 200}));
    auto corner = cropper->croppedImage();
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->pixelWidth(), 100);
    EXPECT_EQ(corner->pixel(50, 50).r, 0);
    EXPECT_EQ(corner->pixel(50, 50).g, 0);
    EXPECT_EQ(corner->pixel(50, 50).a, 255);

    cropper->zoom(100);  // never past the maximum scale
    EXPECT_EQ(cropper->imageFrame().size.width, 300);
    cropper->zoom(0.01);  // never below the first size
    // Zoomed back to the first width, so confirm below crops the whole 200-pixel picture.
    EXPECT_EQ(cropper->imageFrame().size.width, 100);

    auto recorder = std::make_shared<CropRecorder>();
    cropper->setDelegate(recorder);
    cropper->confirm();
    ASSERT_TRUE(recorder->cropped);
    EXPECT_EQ(recorder->cropped->pixelWidth(), 200);
    cropper->cancel();
    EXPECT_EQ(recorder->cancelled, 1);
}

}  // namespace
