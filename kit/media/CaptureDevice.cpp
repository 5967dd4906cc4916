/*
 * Stands in for capture hardware with settings. A fixed table gives each device its id, name,
 * presence setting, kind, position and torch support. The device list filters that table by kind
 * and presence, and it caches one object per id. Authorization is another setting, read on every
 * check. The torch changes only while a device is locked, locking fails for an unauthorized kind,
 * and inputs are made only for authorized kinds.
 */
#include "kit/media/CaptureDevice.h"

#include <map>

#include "kit/base/Settings.h"

namespace kit {

namespace {

bool settingOn(const char* key) {
    // Any value other than "0" counts as on, and a missing key reads as "1".
    return Settings::shared().get(key, "1") != "0";
}

struct Hardware {
    const char* id;
    const char* name;
    const char* presenceKey;
    CaptureMediaType type;
    CaptureDevicePosition position;
    bool torch;
};

// Table order is the order of the device list: the back camera before the front.
constexpr Hardware kHardware[] = {
    {CaptureDevice::kBackCameraId, "Back Camera", "device.camera.back", CaptureMediaType::video,
     CaptureDevicePosition::back, true},
    {CaptureDevice::kFrontCameraId, "Front Camera", "device.camera.front", CaptureMediaType::video,
     CaptureDevicePosition::front, false},
    {CaptureDevice::kMicrophoneId, "iPhone Microphone", "device.microphone",
     CaptureMediaType::audio, CaptureDevicePosition::unspecified, false},
};

}  // namespace

CaptureDevice::CaptureDevice(Private, std::string uniqueId, std::string name, CaptureMediaType type,
                             CaptureDevicePosition position, bool hasTorch)
    : uniqueId_(std::move(uniqueId)),
      name_(std::move(name)),
      type_(type),
      position_(position),
      hasTorch_(hasTorch) {}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices(CaptureMediaType type) {
    // The device objects outlive any setting change: hardware that "comes back" is the same.
    static std::mutex mutex;
    // Entries are created on first presence and never erased, so a device that is hidden and then
    // shown again is the same object, with its torch and lock state.
    static std::map<std::string, std::shared_ptr<CaptureDevice>> made;
    std::vector<std::shared_ptr<CaptureDevice>> out;
    std::lock_guard lock(mutex);
    for (const auto& h : kHardware) {
        if (h.type != type || !settingOn(h.presenceKey)) continue;
        // operator[] inserts an empty pointer for a new id, and that pointer is then filled in.
        auto& device = made[h.id];
        if (!device)
            device = std::make_shared<CaptureDevice>(Private{}, h.id, h.name, h.type, h.position,
                                                     h.torch);
        out.push_back(device);
    }
    return out;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(CaptureMediaType type) {
    auto all = devices(type);
    return all.empty() ? nullptr : all.front();
}

bool CaptureDevice::isAuthorized(CaptureMediaType type) {
    return settingOn(type == CaptureMediaType::video ? "device.camera.authorized"
                                                     : "device.microphone.authorized");
}

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const {
    // Without a torch, off is the only supported mode.
    return hasTorch_ || mode == CaptureTorchMode::off;
}

CaptureTorchMode CaptureDevice::torchMode() const {
    std::lock_guard lock(mutex_);
    return torch_;
}

bool CaptureDevice::setTorchMode(CaptureTorchMode mode) {
    std::lock_guard lock(mutex_);
    // The device must be locked, and the mode must be off or the device must have a torch;
    // otherwise the torch mode is left unchanged.
    if (!locked_ || !(hasTorch_ || mode == CaptureTorchMode::off)) return false;
    torch_ = mode;
    return true;
}

Result<void> CaptureDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    // Authorization is read again on each lock; a refused lock leaves locked_ as it was.
    if (!isAuthorized(type_))
        return Error{CaptureError::kDomain, CaptureError::kDeviceNotAuthorized,
                     "the app may not use " + name_};
    locked_ = true;
    return {};
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locked_ = false;
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

CaptureDeviceInput::CaptureDeviceInput(Private, std::shared_ptr<CaptureDevice> device)
    : device_(std::move(device)) {}

Result<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::create(
    std::shared_ptr<CaptureDevice> device) {
    if (!device) return Error{CaptureError::kDomain, CaptureError::kUnknown, "no device"};
    // The check runs at creation only; an input made while authorized stays valid after the
    // setting changes.
    if (!CaptureDevice::isAuthorized(device->mediaType()))
        return Error{CaptureError::kDomain, CaptureError::kDeviceNotAuthorized,
                     "the app may not use " + device->localizedName()};
    return std::make_shared<CaptureDeviceInput>(Private{}, std::move(device));
}

}  // namespace kit
