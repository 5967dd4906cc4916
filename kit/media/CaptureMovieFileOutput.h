#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Error.h"
#include "kit/media/CaptureSession.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

class CaptureMovieFileOutput;
class DispatchQueue;

// Told of a recording's start and end. Both calls come on the output's own worker thread, as
// the platform's do; a delegate that touches screens carries the news to the main loop itself.
// The output passed may be nullptr when it has gone meanwhile.
class CaptureFileOutputRecordingDelegate {
public:
    virtual ~CaptureFileOutputRecordingDelegate() = default;
    virtual void didStartRecording(const std::shared_ptr<CaptureMovieFileOutput>& output,
                                   const std::filesystem::path& file,
                                   const std::vector<std::shared_ptr<CaptureConnection>>&) {
        (void)output;
        (void)file;
    }
    // error: nullopt for a recording stopped by stopRecording(); a stop by the output itself
    // (maximum duration) gives an error for which recordingSuccessfullyFinished() is true.
    virtual void didFinishRecording(const std::shared_ptr<CaptureMovieFileOutput>& output,
                                    const std::filesystem::path& file,
                                    const std::vector<std::shared_ptr<CaptureConnection>>&,
                                    const std::optional<Error>& error) = 0;
};

// Whether a finished recording's error still left a complete, playable file (the platform's
// "recording successfully finished" flag): the maximum duration was reached.
bool recordingSuccessfullyFinished(const Error& error);

// Records the session's camera and microphone into a QuickTime movie. There is no sensor: while
// recording, the output draws the synthetic camera's picture (captureTestPicture, at the
// session preset's size, 30 frames a second, turned for a phone held upright) and the
// microphone's tone (44.1 kHz mono AAC, only with a microphone input), as many frames and
// samples as the kit clock says have passed, and encodes them with FFmpeg on a worker thread.
// The file is complete when didFinishRecording arrives. Main thread only, except where said.
class CaptureMovieFileOutput : public CaptureOutput {
public:
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kAudioSampleRate = 44100;
    // How often the main loop hands the elapsed time to the worker.
    static constexpr Duration kFeedInterval = std::chrono::milliseconds(100);

    CaptureMovieFileOutput();
    ~CaptureMovieFileOutput() override;

    // An existing file is not overwritten: the recording then finishes at once with
    // kFileAlreadyExists, as do recordings without a running session or a camera input
    // (kSessionNotRunning). Ignored while a recording is in progress.
    void startRecording(const std::filesystem::path& file,
                        std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate);
    // Ends the recording at the present moment of the kit clock; nothing when none runs.
    void stopRecording();
    // From startRecording until the file is complete (cleared on the worker just before
    // didFinishRecording). Any thread.
    bool isRecording() const { return recording_->load(); }
    // Kit-clock time recorded so far (the final length once stopped).
    double recordedDuration() const;
    std::optional<std::filesystem::path> outputFileURL() const { return file_; }

    // 0: no limit. Reaching it stops the recording with kMaximumDurationReached.
    double maxRecordedDuration() const { return maxDuration_; }
    void setMaxRecordedDuration(double seconds) { maxDuration_ = seconds; }

    // For tests and benchmarks: blocks until the worker has nothing left to do (the file of a
    // stopped recording is then complete and its delegate told). Not on the worker itself.
    void waitUntilIdle();

    struct Job;

private:
    void feed();
    void finishRecording(std::optional<Error> reason);
    void failAtOnce(const std::filesystem::path& file,
                    std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate, Error error);

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Job> job_;  // the recording in progress, main-thread side
    std::optional<std::filesystem::path> file_;
    std::shared_ptr<std::atomic<bool>> recording_ = std::make_shared<std::atomic<bool>>(false);
    MonotonicTime startedAt_{};
    double stoppedDuration_ = 0;
    double maxDuration_ = 0;
    TimerId feedTimer_ = 0;
};

}  // namespace kit
