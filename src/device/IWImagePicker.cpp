/*
 * Checks whether the camera or the photo library can be used, and whether the camera offers still
 * images or video, showing an alert with the reason whenever a check fails. The two media-type
 * checks run the camera check first, so a missing camera shows only its own alert.
 */
#include "device/IWImagePicker.h"

#include <algorithm>
#include <string>

#include "config/IWConfig.h"
#include "kit/photos/ImagePickerSources.h"
#include "kit/ui/AlertView.h"

namespace {

// Builds an alert with no title, no delegate and a single button; the caller does not wait for it
// to be dismissed.
void showAlert(const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(std::nullopt, message,
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "确定",
                                                  std::vector<std::string>{});
    alert->show();
}

bool cameraOffers(const char* mediaType) {
    // A type counts as offered only if it appears in the list the camera source reports.
    auto types = kit::availableMediaTypes(kit::ImagePickerSourceType::camera);
    return std::find(types.begin(), types.end(), mediaType) != types.end();
}

}  // namespace

bool IWImagePicker::isCameraAvailable() {
    const std::string name = IWConfig::bundleDisplayName();
    if (kit::isImagePickerSourceTypeAvailable(kit::ImagePickerSourceType::camera)) return true;
    showAlert("请在iPhone的“设置-隐私-相机”选项中，允许" + name + "访问您的相机。");
    return false;
}

bool IWImagePicker::isPhotoLibraryAvailable() {
    const std::string name = IWConfig::bundleDisplayName();
    if (kit::isImagePickerSourceTypeAvailable(kit::ImagePickerSourceType::photoLibrary))
        return true;
    showAlert("请在iPhone的“设置-隐私-照片”选项中，允许" + name + "访问您的照片。");
    return false;
}

bool IWImagePicker::isCameraImageTypeAvailable() {
    if (!isCameraAvailable()) return false;
    if (cameraOffers(kit::kMediaTypeImage)) return true;
    showAlert("对不起，你的相机不支持拍照模式！");
    return false;
}

bool IWImagePicker::isCameraVedieoTypeAvailabel() {
    if (!isCameraAvailable()) return false;
    if (cameraOffers(kit::kMediaTypeVideo)) return true;
    showAlert("对不起，你的相机不支持视频模式！");
    return false;
}
