/*
 * Drives the camera and turns each finished recording into a stored clip. buildSession sets up a
 * session with the back camera, the microphone and a movie file output, and returns its preview
 * layer; toggleCamera and setTorch act on the current camera input. startRecording writes a
 * temporary .mov through the CaptureRelay, whose callbacks reach the engine on the main loop.
 * recordingDidFinish then exports the file as an mp4 into the video folder, asks for a position
 * and inserts a row, reporting the new id or an error through the stored completion, with
 * converting_ set across that chain. storedClip, lastClipCover and clipFile read the clip store.
 */
#include "capture/IWVideoRecordEngine.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "capture/IWClipFileName.h"
#include "device/IWLocationManager.h"
#include "kit/base/Paths.h"
#include "kit/media/ExportSession.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/Screen.h"
#include "storage/IWVideoManagerEngine.h"

namespace fs = std::filesystem;

namespace {

// This uses the non-throwing overload, so a missing file or a failed removal only sets ec, and ec
// is ignored.
void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// Wraps a Fault code and its description in a kit::Error under the engine's error domain.
kit::Error fault(IWVideoRecordEngine::Fault code, const char* description) {
    return kit::Error{IWVideoRecordEngine::kErrorDomain, code, description};
}

// Returns the first video device at the given position, or null when there is none; buildSession
// turns null into noCamera.
std::shared_ptr<kit::CaptureDevice> cameraAt(kit::CaptureDevicePosition position) {
    for (const auto& device : kit::CaptureDevice::devices(kit::CaptureMediaType::video))
        if (device->position() == position) return device;
    return nullptr;
}

}  // namespace

// The capture output calls on its worker thread; this carries each call to the main loop, where
// it reaches the engine only while the engine is there. A recording nobody waits for any more
// is not left in the temporary folder: the output holds its delegate weakly, so from the start
// of a recording until its end the relay holds itself, and outlives an engine that goes.
class IWVideoRecordEngine::CaptureRelay : public kit::CaptureFileOutputRecordingDelegate,
                                          public std::enable_shared_from_this<CaptureRelay> {
public:
    // The engine is held weakly, so the relay never keeps the engine alive.
    explicit CaptureRelay(std::weak_ptr<IWVideoRecordEngine> engine) : engine_(std::move(engine)) {}

    // Main thread, as a recording starts.
    void holdUntilFinished() { self_ = shared_from_this(); }

    // Runs on the output's worker thread and only hops to the main loop. The engine is locked
    // there, so a start that arrives after the engine has gone does nothing.
    void didStartRecording(const std::shared_ptr<kit::CaptureMovieFileOutput>&, const fs::path&,
                           const std::vector<std::shared_ptr<kit::CaptureConnection>>&) override {
        kit::dispatchMain([engine = engine_] {
            if (auto self = engine.lock()) self->recordingDidStart();
        });
    }

    void didFinishRecording(const std::shared_ptr<kit::CaptureMovieFileOutput>&,
                            const fs::path& file,
                            const std::vector<std::shared_ptr<kit::CaptureConnection>>&,
                            const std::optional<kit::Error>& error) override {
        // Capturing shared_from_this keeps the relay alive until the main-loop task runs, even
        // though the task clears self_, which ends the hold taken in holdUntilFinished.
        kit::dispatchMain([relay = shared_from_this(), file, error] {
            relay->self_.reset();
            if (auto self = relay->engine_.lock())
                self->recordingDidFinish(file, error);
            else
                removeQuietly(file);
        });
    }

private:
    const std::weak_ptr<IWVideoRecordEngine> engine_;
    std::shared_ptr<CaptureRelay> self_;  // main thread only
};

// The engine is owned by a shared_ptr before the relay is built, because the relay's weak_ptr and
// the weak_from_this in recordingDidFinish both need that owner.
std::shared_ptr<IWVideoRecordEngine> IWVideoRecordEngine::create() {
    std::shared_ptr<IWVideoRecordEngine> engine(new IWVideoRecordEngine());
    engine->relay_ = std::make_shared<CaptureRelay>(engine);
    return engine;
}

IWVideoRecordEngine::~IWVideoRecordEngine() {
    // Gone while recording: the relay throws the recording away when it ends, and the screen
    // that asked has gone with the engine, so nobody is told.
    stored_.abandon();
}

// -- Capture ---------------------------------------------------------------------------------

void IWVideoRecordEngine::tearDownSession() {
    // Stops the session and leaves every pointer null, so startRunning, isRunning, toggleCamera
    // and setTorch fall back to their null checks.
    if (captureSession_) captureSession_->stopRunning();
    captureVideoPreviewLayer_.reset();
    captureMovieFileOutput_.reset();
    captureDeviceInput_.reset();
    captureSession_.reset();
}

kit::Result<std::shared_ptr<kit::CaptureVideoPreviewLayer>> IWVideoRecordEngine::buildSession() {
    // Any earlier session is torn down first, so a second call replaces the whole capture set.
    // After an early return the fresh session stays in captureSession_ while the input, output and
    // layer stay null, so startRecording still refuses.
    tearDownSession();
    captureSession_ = std::make_shared<kit::CaptureSession>();
    // The 640 x 480 preset is used only where the session supports it; otherwise the default
    // preset stays.
    if (captureSession_->canSetSessionPreset(kit::CaptureSessionPreset::k640x480))
        captureSession_->setSessionPreset(kit::CaptureSessionPreset::k640x480);
    auto camera = cameraAt(kit::CaptureDevicePosition::back);
    if (!camera) return fault(noCamera, "no back camera");
    auto cameraInput = kit::CaptureDeviceInput::create(camera);
    if (!cameraInput) return fault(cameraRefused, "the camera is refused");
    // A device without a microphone fails here as a refused one does.
    auto microphoneInput = kit::CaptureDeviceInput::create(
        kit::CaptureDevice::defaultDevice(kit::CaptureMediaType::audio));
    if (!microphoneInput) return fault(microphoneRefused, "the microphone is refused");
    // The camera input is kept for toggleCamera and setTorch even when the session cannot add it
    // below.
    captureDeviceInput_ = *cameraInput;
    captureMovieFileOutput_ = std::make_shared<kit::CaptureMovieFileOutput>();
    // The microphone is added under the camera's canAddInput check; it has no check of its own.
    if (captureSession_->canAddInput(*cameraInput)) {
        captureSession_->addInput(*cameraInput);
        captureSession_->addInput(*microphoneInput);
    }
    if (captureSession_->canAddOutput(captureMovieFileOutput_)) {
        captureSession_->addOutput(captureMovieFileOutput_);
        auto connection =
            captureMovieFileOutput_->connectionWithMediaType(kit::CaptureMediaType::video);
        // Stabilization is asked for only when a video connection exists and supports it.
        if (connection && connection->isVideoStabilizationSupported())
            connection->setPreferredVideoStabilizationMode(kit::VideoStabilizationMode::automatic);
    }
    captureVideoPreviewLayer_ = std::make_shared<kit::CaptureVideoPreviewLayer>(captureSession_);
    captureVideoPreviewLayer_->setFrame(kit::Screen::main().bounds());
    // Aspect fill covers the whole screen and crops the camera picture instead of leaving bars.
    captureVideoPreviewLayer_->setVideoGravity(kit::VideoGravity::resizeAspectFill);
    return captureVideoPreviewLayer_;
}

void IWVideoRecordEngine::startRunning() {
    if (captureSession_) captureSession_->startRunning();
}

void IWVideoRecordEngine::stopRunning() {
    if (captureSession_) captureSession_->stopRunning();
}

bool IWVideoRecordEngine::isRunning() const {
    return captureSession_ && captureSession_->isRunning();
}

void IWVideoRecordEngine::toggleCamera() {
    if (!captureSession_ || !captureDeviceInput_) return;
    // A back camera switches to front, and any other position switches to back.
    const auto position =
        captureDeviceInput_->device()->position() == kit::CaptureDevicePosition::back
            ? kit::CaptureDevicePosition::front
            : kit::CaptureDevicePosition::back;
    auto input = kit::CaptureDeviceInput::create(cameraAt(position));
    // If the new input cannot be made, the session is not touched.
    if (!input) return;
    // The removal and the addition are committed together. The old input is removed before
    // canAddInput is asked, so the check sees the session without it.
    captureSession_->beginConfiguration();
    captureSession_->removeInput(captureDeviceInput_);
    if (captureSession_->canAddInput(*input)) {
        captureSession_->addInput(*input);
        captureDeviceInput_ = *input;
    } else {
        captureSession_->addInput(captureDeviceInput_);  // keep the camera that worked
    }
    captureSession_->commitConfiguration();
}

void IWVideoRecordEngine::setTorch(bool on) {
    if (!captureDeviceInput_) return;
    auto device = captureDeviceInput_->device();
    const auto mode = on ? kit::CaptureTorchMode::on : kit::CaptureTorchMode::off;
    // The torch mode is changed only while the device is locked. A failed lock leaves the torch as
    // it was, and an unsupported mode is skipped while the lock is still released.
    if (!device->lockForConfiguration()) return;
    if (device->isTorchModeSupported(mode)) device->setTorchMode(mode);
    device->unlockForConfiguration();
}

// -- Recording -------------------------------------------------------------------------------

bool IWVideoRecordEngine::startRecording(RecordingNews news, kit::Completion<int64_t> stored) {
    // Without a running session and its output there is nothing to record with.
    if (!captureMovieFileOutput_ || !isRunning() || captureMovieFileOutput_->isRecording() ||
        isBusy()) {
        // A refused start abandons the completion at once instead of keeping it.
        stored.abandon();
        return false;
    }
    // The callbacks and completion are stored before the output starts, because recordingDidStart
    // and recordingDidFinish read them from the engine.
    news_ = std::move(news);
    stored_ = std::move(stored);
    recording_ = true;
    // Pins the relay from here until its didFinishRecording releases it.
    relay_->holdUntilFinished();
    // Each recording goes to a .mov name from IWFreeClipFileName in the temporary folder.
    captureMovieFileOutput_->startRecording(IWFreeClipFileName(kit::Paths::tmp(), "mov"), relay_);
    return true;
}

void IWVideoRecordEngine::stopRecording() {
    // This only asks the output to stop; the outcome arrives later through the relay on the main
    // loop.
    if (captureMovieFileOutput_) captureMovieFileOutput_->stopRecording();
}

void IWVideoRecordEngine::recordingDidStart() {
    if (news_.didStart) news_.didStart();
}

void IWVideoRecordEngine::recordingDidFinish(const fs::path& file,
                                             const std::optional<kit::Error>& error) {
    // The completion and callbacks are moved out, and news_ is reset, before any callback runs. A
    // didStop that starts another recording then stores its own values without overwriting these,
    // and the explicit reset leaves no moved-from value behind.
    recording_ = false;
    auto stored = std::move(stored_);
    auto news = std::move(news_);
    news_ = {};
    if (news.didStop) news.didStop();
    // Only a complete file is worth converting: no error, or one that says the file finished.
    if (error && !kit::recordingSuccessfullyFinished(*error)) {
        removeQuietly(file);
        if (stored) stored(fault(notRecorded, "the recording did not finish"));
        return;
    }
    if (!stored) {  // not recorded through startRecording: nobody waits for it
        removeQuietly(file);
        return;
    }
    // converting_ stays set until storeRecording's finish runs, and finish clears it only if the
    // engine still exists.
    converting_ = true;
    // Only a weak pointer goes into the chain, so the export, locating and storing never keep the
    // engine alive.
    storeRecording(weak_from_this(), file, std::move(stored));
}

void IWVideoRecordEngine::storeRecording(std::weak_ptr<IWVideoRecordEngine> engine,
                                         const fs::path& recording,
                                         kit::Completion<int64_t> stored) {
    // The busy flag is the engine's, if it is still there; the clip goes on without it.
    auto finish = [engine](kit::Completion<int64_t> done, kit::Result<int64_t> result) {
        if (auto self = engine.lock()) self->converting_ = false;
        done(std::move(result));
    };
    // The three steps run in order: export into the video folder, then locate, then storeClip. A
    // failed export ends the chain with its error, and no row is written.
    exportRecording(recording, IWVideoManagerEngine::getVideoDocument(),
                    [finish, stored = std::move(stored)](kit::Result<fs::path> clip) mutable {
                        if (!clip) {
                            finish(std::move(stored), clip.error());
                            return;
                        }
                        locate([finish, stored = std::move(stored),
                                clip = *clip](kit::Result<std::optional<Place>> place) mutable {
                            // A failed location result becomes no place. The row is stamped with
                            // the clock's time at this point, after export and locating.
                            finish(std::move(stored), storeClip(clip, place.valueOr(std::nullopt),
                                                                kit::clock().now()));
                        });
                    });
}

void IWVideoRecordEngine::exportRecording(const fs::path& recording, const fs::path& folder,
                                          kit::Completion<fs::path> done) {
    // fail deletes the recording before reporting. It captures by reference and runs only on the
    // early returns below, before anything asynchronous starts.
    auto fail = [&recording, &done] {
        removeQuietly(recording);
        done(fault(notExported, "the recording could not be converted"));
    };
    const auto presets = kit::ExportSession::exportPresetsCompatibleWithAsset(recording);
    // The highest-quality preset is used only when the asset lists it as compatible; otherwise
    // exporter stays null and the recording is discarded.
    auto exporter =
        std::find(presets.begin(), presets.end(), kit::ExportSession::kPresetHighestQuality) !=
                presets.end()
            ? kit::ExportSession::create(recording, kit::ExportSession::kPresetHighestQuality)
            : nullptr;
    if (!exporter) return fail();
    const auto reserved = IWReserveClipFile(folder, "mp4");
    // Without a reserved mp4 name the export does not start.
    if (!reserved) return fail();
    const fs::path clip = *reserved;
    // The export never writes over a file, and the reserved name is one: it writes beside it and
    // takes the name over when it is done.
    const fs::path partial = fs::path(clip).concat(".part");
    // Any .part file left at that name is cleared first, so the export has a free path.
    removeQuietly(partial);
    exporter->setOutputURL(partial);
    exporter->setOutputFileType(kit::ExportFileType::mpeg4);
    // Published clips are read while they download: the index goes first.
    exporter->setShouldOptimizeForNetworkUse(true);
    exporter->exportAsynchronously(
        [exporter, recording, clip, partial, done = std::move(done).share()] {
            // Only a completed export whose rename succeeds counts. Otherwise both the partial
            // file and the reserved name are removed, so a failed export leaves no clip file
            // behind.
            bool completed = exporter->status() == kit::ExportStatus::completed;
            std::error_code ec;
            if (completed) fs::rename(partial, clip, ec);
            if (!completed || ec) {
                completed = false;
                removeQuietly(partial);
                removeQuietly(clip);
            }
            // The temporary recording is deleted on the main loop whatever the outcome, and done
            // is called there with the clip or notExported.
            kit::dispatchMain([recording, clip, completed, done] {
                removeQuietly(recording);
                if (completed)
                    done(clip);
                else
                    done(fault(notExported, "the recording could not be converted"));
            });
        });
}

void IWVideoRecordEngine::locate(kit::Completion<std::optional<Place>> done) {
    // The location service keeps the (value, error) shape; no position is an answer here, not a
    // failure: the clip is stored without one.
    IWLocationManager::sharedInstance()->getBaiduCurrentLoaction(
        [done = std::move(done).share()](std::optional<kit::UserLocation> found,
                                         std::optional<kit::Error>) {
            // A place is made only when a location with a coordinate comes back. The error
            // argument is ignored, and done gets either a place or none.
            std::optional<Place> place;
            if (found && found->location)
                place = Place{found->location->coordinate.latitude,
                              found->location->coordinate.longitude};
            done(place);
        });
}

kit::Result<int64_t> IWVideoRecordEngine::storeClip(const fs::path& clip,
                                                    std::optional<Place> place, kit::Date at) {
    IWDBJvVideos row;
    row.video_name = clip.filename().string();
    if (place) {
        row.lat = place->latitude;
        row.lng = place->longitude;
    }
    row.create_time = at;
    const int64_t id = IWVideoManagerEngine().insert(row);
    // insert reports failure as the smallest int64_t; any other value is the new row's id. On
    // failure the exported clip is deleted, so no file is left without a row.
    if (id != std::numeric_limits<int64_t>::min()) return id;
    removeQuietly(clip);
    return fault(notStored, "the clip's row could not be stored");
}

// -- The clip store --------------------------------------------------------------------------

IWVideoRecordEngine::StoredClip IWVideoRecordEngine::storedClip(int64_t videoId,
                                                                kit::Size coverSize) {
    IWVideoManagerEngine store;
    auto row = store.getVideo(videoId);
    // A clip without a row gets no cover lookup, so the cover is null whenever the row is missing.
    auto cover = row ? store.getVideCover(videoId, coverSize) : nullptr;
    return {std::move(row), std::move(cover)};
}

std::shared_ptr<const kit::Image> IWVideoRecordEngine::lastClipCover(kit::Size size) {
    IWVideoManagerEngine store;
    auto last = store.getLastVideo();
    // Returns null when the store has no clip or the last row has no id.
    if (!last || !last->video_id) return nullptr;
    return store.getVideCover(*last->video_id, size);
}

std::optional<fs::path> IWVideoRecordEngine::clipFile(const IWDBJvVideos& clip) {
    // The path is the video folder joined with the stored file name; a row without a name gives
    // none, and the file's existence is not checked.
    if (!clip.video_name) return std::nullopt;
    return IWVideoManagerEngine::getVideoDocument() / *clip.video_name;
}
