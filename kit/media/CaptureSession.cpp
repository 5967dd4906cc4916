/*
 * Keeps a session's inputs, outputs, preset and running state, and works out the preview layer's
 * picture from the kit clock. The session holds its outputs, which point back to it weakly.
 * Removing a movie output, or stopping the session, first ends any recording in progress. The
 * preview layer computes which synthetic frame the clock has reached since startRunning and caches
 * the last one it drew.
 */
#include "kit/media/CaptureSession.h"

#include <algorithm>
#include <cmath>

#include "kit/media/CaptureMovieFileOutput.h"
#include "kit/media/CaptureTestPicture.h"

namespace kit {

// The connection objects belong to the output, so repeated calls return the same object; they are
// handed out only while the session has an input of that type.
std::shared_ptr<CaptureConnection> CaptureOutput::connectionWithMediaType(CaptureMediaType type) {
    auto s = session();
    if (!s || !s->inputWithMediaType(type)) return nullptr;
    return type == CaptureMediaType::video ? video_ : audio_;
}

// Video first, then audio; empty when the output is in no session.
std::vector<std::shared_ptr<CaptureConnection>> CaptureOutput::connections() {
    std::vector<std::shared_ptr<CaptureConnection>> out;
    for (auto type : {CaptureMediaType::video, CaptureMediaType::audio})
        if (auto c = connectionWithMediaType(type)) out.push_back(c);
    return out;
}

CaptureSession::~CaptureSession() = default;

// kHigh and k1280x720 both map to 1280x720; {0, 0} marks an unknown name, and canSetSessionPreset
// relies on that.
std::pair<int, int> CaptureSession::dimensions(const std::string& preset) {
    if (preset == CaptureSessionPreset::k640x480) return {640, 480};
    if (preset == CaptureSessionPreset::kHigh || preset == CaptureSessionPreset::k1280x720)
        return {1280, 720};
    if (preset == CaptureSessionPreset::kMedium) return {480, 360};
    if (preset == CaptureSessionPreset::kLow) return {192, 144};
    return {0, 0};
}

bool CaptureSession::canSetSessionPreset(const std::string& preset) const {
    return dimensions(preset).first > 0;
}

void CaptureSession::setSessionPreset(const std::string& preset) {
    if (canSetSessionPreset(preset)) preset_ = preset;
}

// Returns the first input whose device has the type; canAddInput keeps it the only one.
std::shared_ptr<CaptureDeviceInput> CaptureSession::inputWithMediaType(
    CaptureMediaType type) const {
    for (const auto& input : inputs_)
        if (input->device()->mediaType() == type) return input;
    return nullptr;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    // One camera and one microphone at a time, as a phone's single-camera session allows.
    return input && !inputWithMediaType(input->device()->mediaType());
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (canAddInput(input)) inputs_.push_back(input);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    // Removes every occurrence of the pointer; an input not in the session is ignored.
    std::erase(inputs_, input);
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
    // An output may belong to one session only, so one attached elsewhere is refused too.
    return output && !output->session() &&
           std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (!canAddOutput(output)) return;
    output->session_ = weak_from_this();
    outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end()) return;
    // The recording is finished while the output still has its session, before the link is cut.
    if (auto movie = std::dynamic_pointer_cast<CaptureMovieFileOutput>(output))
        movie->stopRecording();
    output->session_.reset();
    std::erase(outputs_, output);
}

void CaptureSession::startRunning() {
    if (running_) return;
    running_ = true;
    // Preview frame numbers count from this moment; stopRunning leaves it alone, and a restart
    // sets it again, so numbering begins at 0.
    runningSince_ = clock().monotonic();
}

void CaptureSession::stopRunning() {
    if (!running_) return;
    running_ = false;
    for (const auto& output : outputs_)
        if (auto movie = std::dynamic_pointer_cast<CaptureMovieFileOutput>(output))
            movie->stopRecording();
}

std::shared_ptr<CaptureDevice> CaptureVideoPreviewLayer::shownCamera() const {
    if (!session_ || !session_->isRunning()) return nullptr;
    auto input = session_->inputWithMediaType(CaptureMediaType::video);
    return input ? input->device() : nullptr;
}

}  // namespace kit

namespace kit {

int CaptureVideoPreviewLayer::currentFrameIndex() const {
    if (!shownCamera()) return -1;
    // The max guards a clock reading earlier than runningSince; the epsilon keeps a product that
    // should be a whole frame number but lands slightly below it from losing that frame. Example:
    // 2.5 s gives frame 75.
    const double seconds = (clock().monotonic() - session_->runningSince()).count();
    return static_cast<int>(
        std::floor(std::max(0.0, seconds) * CaptureMovieFileOutput::kFramesPerSecond + 1e-6));
}

std::shared_ptr<const Image> CaptureVideoPreviewLayer::currentFrame() const {
    auto camera = shownCamera();
    if (!camera) return nullptr;
    const int index = currentFrameIndex();
    // A new picture is drawn only when the frame number or the shown camera changes, so calls
    // within one frame return the same image.
    if (frame_ && index == frameIndex_ && camera == frameCamera_) return frame_;
    auto [width, height] = CaptureSession::dimensions(session_->sessionPreset());
    // The stamp shows the frame's own time, index over 30, not the raw clock: frame 75 shows
    // 00:02.50.
    const double seconds = static_cast<double>(index) / CaptureMovieFileOutput::kFramesPerSecond;
    RgbaFrame picture = captureTestPicture(width, height, camera->position(), index, seconds);
    auto image = std::make_shared<Image>(picture.width, picture.height);
    // The pixels stay landscape; frameQuarterTurns tells how far they are to be turned.
    std::copy(picture.pixels.begin(), picture.pixels.end(), image->bytes().begin());
    frame_ = std::move(image);
    frameIndex_ = index;
    frameCamera_ = camera;
    return frame_;
}

}  // namespace kit
