/*
 * Scripts the image picker: one process-wide pick, guarded by a mutex and cleared on process
 * reset, is what the user takes. The gesture methods hand that pick to the delegate.
 */
#include "kit/photos/ImagePickerController.h"

#include <mutex>

#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

struct Script {
    std::mutex mutex;
    std::optional<ImagePickerInfo> pick;
};

Script& script() {
    // Allocated once and never deleted, so it stays usable for the whole process.
    static Script* s = [] {
        auto* made = new Script;
        registerProcessReset([made] {
            std::lock_guard lock(made->mutex);
            made->pick.reset();
        });
        return made;
    }();
    return *s;
}

}  // namespace

void ImagePickerController::loadView() {
    ViewController::loadView();
    view()->setFrame(Screen::main().bounds());
    view()->setBackgroundColor(Color::black());
}

bool ImagePickerController::isCameraDeviceAvailable(CameraDevice device) {
    const char* key = device == CameraDevice::front ? "device.camera.front.available"
                                                    : "device.camera.rear.available";
    // Both the camera source setting and the device's own setting must read exactly "1".
    return isImagePickerSourceTypeAvailable(ImagePickerSourceType::camera) &&
           Settings::shared().get(key, "1") == "1";
}

void ImagePickerController::setScriptedPick(std::optional<ImagePickerInfo> pick) {
    std::lock_guard lock(script().mutex);
    script().pick = std::move(pick);
}

std::optional<ImagePickerInfo> ImagePickerController::scriptedPick() {
    std::lock_guard lock(script().mutex);
    return script().pick;
}

bool ImagePickerController::userPicks() {
    // A copy, so the editing adjustments below never change the script, which stays for later
    // picks.
    auto pick = scriptedPick();
    if (!pick) return false;
    if (allowsEditing_ && !pick->editedImage) pick->editedImage = pick->originalImage;
    if (!allowsEditing_) pick->editedImage.reset();
    // Keeps the picker alive while the delegate, which may dismiss it, runs.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->didFinishPicking(*this, *pick);
    return true;
}

void ImagePickerController::userCancels() {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->didCancel(*this);
}

}  // namespace kit
