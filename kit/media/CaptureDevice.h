#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/base/Result.h"

namespace kit {

enum class CaptureMediaType { video, audio };
enum class CaptureDevicePosition { unspecified, back, front };
enum class CaptureTorchMode { off, on, automatic };

// A camera or the microphone of the device. There is no hardware here: which devices exist and
// whether the app may use them are settings, read each time a device list is asked for:
//   "device.camera.back", "device.camera.front", "device.microphone"  ("0": absent)
//   "device.camera.authorized", "device.microphone.authorized"        ("0": refused)
// Present by default. The same physical device is always the same object, so a torch that was
// switched on stays on for whoever asks next. Configuration (the torch) needs the device locked.
class CaptureDevice {
    struct Private {};

public:
    static constexpr const char* kBackCameraId = "kit.camera.back";
    static constexpr const char* kFrontCameraId = "kit.camera.front";
    static constexpr const char* kMicrophoneId = "kit.microphone";

    CaptureDevice(Private, std::string uniqueId, std::string name, CaptureMediaType type,
                  CaptureDevicePosition position, bool hasTorch);

    // Present devices of a kind: back camera first, then the front one.
    static std::vector<std::shared_ptr<CaptureDevice>> devices(CaptureMediaType type);
    static std::shared_ptr<CaptureDevice> defaultDevice(CaptureMediaType type);  // nullptr: none
    // Whether the user allows the app this kind of device.
    static bool isAuthorized(CaptureMediaType type);

    const std::string& uniqueID() const { return uniqueId_; }
    const std::string& localizedName() const { return name_; }
    CaptureMediaType mediaType() const { return type_; }
    CaptureDevicePosition position() const { return position_; }

    bool hasTorch() const { return hasTorch_; }
    bool isTorchModeSupported(CaptureTorchMode mode) const;
    CaptureTorchMode torchMode() const;
    // False (nothing changes) unless the device is locked and supports the mode.
    bool setTorchMode(CaptureTorchMode mode);

    // Fails (kDeviceNotAuthorized) while the user refuses the app this kind of device.
    Result<void> lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

private:
    std::string uniqueId_;
    std::string name_;
    CaptureMediaType type_;
    CaptureDevicePosition position_;
    bool hasTorch_;
    mutable std::mutex mutex_;
    CaptureTorchMode torch_ = CaptureTorchMode::off;
    bool locked_ = false;
};

// A device as a source of a capture session. Creating one fails while the user refuses the app
// that kind of device.
class CaptureDeviceInput {
    struct Private {};

public:
    CaptureDeviceInput(Private, std::shared_ptr<CaptureDevice> device);
    static Result<std::shared_ptr<CaptureDeviceInput>> create(
        std::shared_ptr<CaptureDevice> device);
    const std::shared_ptr<CaptureDevice>& device() const { return device_; }

private:
    std::shared_ptr<CaptureDevice> device_;
};

// Errors of capture and export, in domain "kit.capture" (the platform's own codes).
namespace CaptureError {
inline constexpr const char* kDomain = "kit.capture";
inline constexpr int64_t kUnknown = -11800;
inline constexpr int64_t kDeviceNotAuthorized = -11852;
inline constexpr int64_t kMaximumDurationReached = -11810;
inline constexpr int64_t kNoDataCaptured = -11805;
inline constexpr int64_t kSessionNotRunning = -11803;
inline constexpr int64_t kFileAlreadyExists = -11823;
inline constexpr int64_t kExportFailed = -11820;
inline constexpr int64_t kNoCompatiblePreset = -11838;
inline constexpr int64_t kCancelled = -11819;
}  // namespace CaptureError

}  // namespace kit
