#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/image/Image.h"
#include "kit/photos/ImagePickerSources.h"
#include "kit/ui/ViewController.h"

namespace kit {

class ImagePickerController;

// What the user picked: the media type, the picture as taken and, when the picker edits, the
// edited one.
struct ImagePickerInfo {
    std::string mediaType;
    std::shared_ptr<const Image> originalImage;
    std::shared_ptr<const Image> editedImage;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info) = 0;
    virtual void didCancel(ImagePickerController& picker) { (void)picker; }
};

enum class CameraDevice { rear, front };

// The system image picker. There is no camera or library here: what the user picks is a
// script, set process-wide by a test or the demo (setScriptedPick), and the user's gestures are
// userPicks() and userCancels(). The picker does not dismiss itself; its delegate does.
class ImagePickerController : public ViewController {
public:
    KIT_TYPE_NAME(ImagePickerController)
    void loadView() override;

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    CameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(CameraDevice device) { cameraDevice_ = device; }
    // "device.camera.front.available" / "device.camera.rear.available" ("1" by default).
    static bool isCameraDeviceAvailable(CameraDevice device);

    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The next picks of every picker; nullopt: nothing to pick (userPicks() answers false).
    static void setScriptedPick(std::optional<ImagePickerInfo> pick);
    static std::optional<ImagePickerInfo> scriptedPick();

    // The user takes or chooses the scripted picture: the delegate hears didFinishPicking (with
    // an edited copy equal to the original when the picker edits). False without a script.
    bool userPicks();
    void userCancels();

private:
    ImagePickerSourceType sourceType_ = ImagePickerSourceType::photoLibrary;
    std::vector<std::string> mediaTypes_{kMediaTypeImage};
    bool allowsEditing_ = false;
    CameraDevice cameraDevice_ = CameraDevice::rear;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace kit
