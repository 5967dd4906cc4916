#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/image/Image.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/VideoGravity.h"
#include "kit/runtime/Clock.h"
#include "kit/ui/Layer.h"

namespace kit {

class CaptureSession;

enum class VideoStabilizationMode { off, standard, cinematic, automatic };

// The link between a session's input of one media type and an output.
class CaptureConnection {
public:
    explicit CaptureConnection(CaptureMediaType type) : type_(type) {}
    CaptureMediaType mediaType() const { return type_; }
    bool isVideoStabilizationSupported() const { return type_ == CaptureMediaType::video; }
    VideoStabilizationMode preferredVideoStabilizationMode() const { return preferred_; }
    void setPreferredVideoStabilizationMode(VideoStabilizationMode mode) {
        if (isVideoStabilizationSupported()) preferred_ = mode;
    }

private:
    CaptureMediaType type_;
    VideoStabilizationMode preferred_ = VideoStabilizationMode::off;
};

// Something a session delivers to. Connections exist for the media types of the session's
// inputs while the output is in a session.
class CaptureOutput : public std::enable_shared_from_this<CaptureOutput> {
public:
    virtual ~CaptureOutput() = default;
    std::shared_ptr<CaptureSession> session() const { return session_.lock(); }
    // nullptr when the output is in no session or the session has no input of that type.
    std::shared_ptr<CaptureConnection> connectionWithMediaType(CaptureMediaType type);
    std::vector<std::shared_ptr<CaptureConnection>> connections();

private:
    friend class CaptureSession;
    std::weak_ptr<CaptureSession> session_;
    std::shared_ptr<CaptureConnection> video_ =
        std::make_shared<CaptureConnection>(CaptureMediaType::video);
    std::shared_ptr<CaptureConnection> audio_ =
        std::make_shared<CaptureConnection>(CaptureMediaType::audio);
};

// Session presets: the picture size the camera delivers.
namespace CaptureSessionPreset {
inline constexpr const char* kHigh = "high";  // 1280x720
inline constexpr const char* kMedium = "medium";
inline constexpr const char* kLow = "low";
inline constexpr const char* k640x480 = "640x480";
inline constexpr const char* k1280x720 = "1280x720";
}  // namespace CaptureSessionPreset

// Joins inputs (one camera at most, one microphone) to outputs. Changes between
// beginConfiguration and commitConfiguration take effect together. Main thread only.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    bool canSetSessionPreset(const std::string& preset) const;
    const std::string& sessionPreset() const { return preset_; }
    void setSessionPreset(const std::string& preset);  // ignored when it cannot be set
    // The camera picture's size for a preset, landscape as a sensor reads it; {0, 0} unknown.
    static std::pair<int, int> dimensions(const std::string& preset);

    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput>& input);  // ignored when it cannot
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
    std::shared_ptr<CaptureDeviceInput> inputWithMediaType(CaptureMediaType type) const;

    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    const std::vector<std::shared_ptr<CaptureOutput>>& outputs() const { return outputs_; }

    void beginConfiguration() { ++configuring_; }
    void commitConfiguration() {
        if (configuring_ > 0) --configuring_;
    }
    bool isConfiguring() const { return configuring_ > 0; }

    void startRunning();
    void stopRunning();  // outputs that are recording finish their files
    bool isRunning() const { return running_; }
    // When it last started running, on the kit clock: the cameras count their frames from it.
    MonotonicTime runningSince() const { return runningSince_; }

private:
    std::string preset_ = CaptureSessionPreset::kHigh;
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    int configuring_ = 0;
    bool running_ = false;
    MonotonicTime runningSince_{};
};

// Shows what the session's camera sees: the synthetic camera's newest picture (the frame the
// kit clock has reached since the session started running, at the preset's size), turned
// upright as a phone held upright shows it, placed by the gravity. Nothing while the session is
// not running or has no camera.
class CaptureVideoPreviewLayer : public Layer {
public:
    explicit CaptureVideoPreviewLayer(std::shared_ptr<CaptureSession> session)
        : session_(std::move(session)) {}
    const std::shared_ptr<CaptureSession>& session() const { return session_; }
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }
    // The camera the layer shows now: nullptr when the session is not running or has none.
    std::shared_ptr<CaptureDevice> shownCamera() const;
    // The camera's newest picture as the sensor delivers it (landscape); nullptr when no
    // camera is shown. Made when asked for, once per frame.
    std::shared_ptr<const Image> currentFrame() const;
    int currentFrameIndex() const;  // -1 when no camera is shown
    // The sensor lies sideways in a phone held upright: pictures are turned a quarter clockwise.
    int frameQuarterTurns() const { return 1; }

private:
    std::shared_ptr<CaptureSession> session_;
    VideoGravity gravity_ = VideoGravity::resizeAspect;
    mutable std::shared_ptr<const Image> frame_;
    mutable int frameIndex_ = -1;
    mutable std::shared_ptr<CaptureDevice> frameCamera_;
};

}  // namespace kit
