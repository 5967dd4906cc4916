#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "kit/base/Completion.h"
#include "kit/base/Date.h"
#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/media/CaptureMovieFileOutput.h"
#include "kit/media/CaptureSession.h"
#include "storage/IWDBJvVideos.h"

// Everything the recording screen asks of devices, files and the database: the capture session
// on a camera and the microphone, one clip at a time recorded into a temporary movie, its export
// to MPEG-4 into the clip folder, the place where it was made, and the clip's row. The screen
// asks and shows what it answers; it never touches the session, a file or a row itself.
//
// A clip is under way (busy) from the start of its recording until it is stored or has failed;
// meanwhile no other clip starts. Its storing does not need the engine: a clip whose export
// outlives the screen and its engine is still exported, located and stored.
//
// Main thread only; the capture output's news are carried here from its worker, and export
// completions from the exporter's.
class IWVideoRecordEngine : public std::enable_shared_from_this<IWVideoRecordEngine> {
public:
    static constexpr const char* kErrorDomain = "IWVideoRecordEngine";
    // The codes of this engine's errors: what went wrong decides what the screen says.
    enum Fault : int64_t {
        noCamera = 1,           // no camera on that side: nothing to record with, nothing to say
        cameraRefused = 2,      // the user refused the camera
        microphoneRefused = 3,  // refused, or no microphone: a clip would publish silently
        notRecorded = 4,        // the recording ended without a whole file
        notExported = 5,        // the recording could not be converted into the clip folder
        notStored = 6,          // the clip's row could not be stored; its file is gone
    };

    // Where a clip was made.
    struct Place {
        double latitude = 0;
        double longitude = 0;
    };

    static std::shared_ptr<IWVideoRecordEngine> create();
    ~IWVideoRecordEngine();
    IWVideoRecordEngine(const IWVideoRecordEngine&) = delete;
    IWVideoRecordEngine& operator=(const IWVideoRecordEngine&) = delete;

    // -- Capture -----------------------------------------------------------------------------
    // Drops the session there was (its layer is the caller's to take down) and builds a new one,
    // 640x480 where it can, on the back camera and the microphone, with a stabilised movie output.
    // Gives the layer that shows the camera, full screen and filling it, or the fault: without a
    // camera the session stays, empty; a refused camera or microphone leaves neither input nor
    // output.
    kit::Result<std::shared_ptr<kit::CaptureVideoPreviewLayer>> buildSession();
    void startRunning();
    void stopRunning();
    bool isRunning() const;
    // The other camera, in one configuration step; without one the camera in use stays.
    void toggleCamera();
    // The torch of the camera in use, where it has one.
    void setTorch(bool on);

    // -- Recording ---------------------------------------------------------------------------
    // What the screen hears of a clip while it records: both on the main loop; didStop may
    // come without didStart (the camera delivered nothing before it stopped).
    struct RecordingNews {
        std::function<void()> didStart;
        std::function<void()> didStop;  // the recording ended; its export may go on
    };
    // Records a clip into a fresh temporary movie. False, doing nothing, with no running
    // session and output, or while a clip is under way. Otherwise stored is called once, on the
    // main loop, with the stored clip's row id or the fault that ended it (notRecorded,
    // notExported, notStored); it is called even when the engine has gone meanwhile, unless the
    // engine went before the recording ended (the recording is then thrown away unheard).
    bool startRecording(RecordingNews news, kit::Completion<int64_t> stored);
    void stopRecording();
    bool isRecording() const { return recording_; }
    // A clip is being recorded, exported, located or stored.
    bool isBusy() const { return recording_ || converting_; }

    // -- The clip store ----------------------------------------------------------------------
    // A stored clip as the strip shows it: its row (none when it has gone) and its cover at the
    // size (none without a readable file).
    struct StoredClip {
        std::optional<IWDBJvVideos> row;
        std::shared_ptr<const kit::Image> cover;
    };
    static StoredClip storedClip(int64_t videoId, kit::Size coverSize);
    // The cover of the newest clip on the device at the size, for the button that opens the
    // clip choice; nullptr without clips.
    std::shared_ptr<const kit::Image> lastClipCover(kit::Size size);
    // Where the clip's file is; nullopt for a row without a file name.
    static std::optional<std::filesystem::path> clipFile(const IWDBJvVideos& clip);

    // The steps of storing a clip, each on its own for the engine's tests:
    //
    // Converts the recording to MPEG-4, network-optimised at the highest quality, into a name
    // of its own reserved in the folder, and gives that file. The recording is removed either
    // way; a failed export leaves nothing behind in the folder. done runs on the main loop.
    static void exportRecording(const std::filesystem::path& recording,
                                const std::filesystem::path& folder,
                                kit::Completion<std::filesystem::path> done);
    // The device's position for a new clip, from the map service; nullopt when it has none.
    static void locate(kit::Completion<std::optional<Place>> done);
    // Stores a row for the clip file (its name, the place when known, the time) and gives its
    // id. A clip without its row is in no list and no strip, so nothing could ever pick it or
    // clear it away: when the row cannot be stored, the file is removed.
    static kit::Result<int64_t> storeClip(const std::filesystem::path& clip,
                                          std::optional<Place> place, kit::Date at);

    // The session's parts, for tests and the tour; null before buildSession() and after a
    // refusal.
    const std::shared_ptr<kit::CaptureSession>& captureSession() const { return captureSession_; }
    const std::shared_ptr<kit::CaptureDeviceInput>& captureDeviceInput() const {
        return captureDeviceInput_;
    }
    const std::shared_ptr<kit::CaptureMovieFileOutput>& captureMovieFileOutput() const {
        return captureMovieFileOutput_;
    }
    const std::shared_ptr<kit::CaptureVideoPreviewLayer>& captureVideoPreviewLayer() const {
        return captureVideoPreviewLayer_;
    }

    class CaptureRelay;

private:
    IWVideoRecordEngine() = default;
    void tearDownSession();
    void recordingDidStart();
    void recordingDidFinish(const std::filesystem::path& file,
                            const std::optional<kit::Error>& error);
    static void storeRecording(std::weak_ptr<IWVideoRecordEngine> engine,
                               const std::filesystem::path& recording,
                               kit::Completion<int64_t> stored);

    std::shared_ptr<kit::CaptureSession> captureSession_;
    std::shared_ptr<kit::CaptureDeviceInput> captureDeviceInput_;
    std::shared_ptr<kit::CaptureMovieFileOutput> captureMovieFileOutput_;
    std::shared_ptr<kit::CaptureVideoPreviewLayer> captureVideoPreviewLayer_;
    std::shared_ptr<CaptureRelay> relay_;
    RecordingNews news_;
    kit::Completion<int64_t> stored_;  // of the clip being recorded
    bool recording_ = false;
    bool converting_ = false;
};
