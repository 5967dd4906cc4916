/*
 * Records a movie from the synthetic camera and microphone, without any real sensor. The main
 * thread owns the timing. startRecording builds a Job and queues its opening; a repeating
 * main-loop timer turns elapsed kit-clock time into target frame and sample counts;
 * finishRecording queues a last catch-up and the file's completion. Each Job runs on a serial
 * queue, so its writer and counters are touched by one task at a time, in submission order. The
 * shared recording flag is the only thing that crosses threads, and the delegate hears both start
 * and finish from the worker.
 */
#include "kit/media/CaptureMovieFileOutput.h"

#include <cmath>

#include "kit/media/CaptureTestPicture.h"
#include "kit/media/MovieWriter.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/DispatchQueue.h"

namespace kit {

// True only for the maximum-duration stop, which finishRecording issues itself and which still
// gets a regular finish of the file; every other code, or the same code in another domain, gives
// false.
bool recordingSuccessfullyFinished(const Error& error) {
    return error.domain == CaptureError::kDomain &&
           error.code == CaptureError::kMaximumDurationReached;
}

// One recording. The main thread fills it in and hands it to the worker; from then on only the
// worker's tasks touch the writer and the counts.
struct CaptureMovieFileOutput::Job {
    std::filesystem::path file;
    std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate;
    // Weak so a queued task never keeps the output alive; owner() then yields nullptr for the
    // delegate.
    std::weak_ptr<CaptureOutput> output;
    std::vector<std::shared_ptr<CaptureConnection>> connections;
    // Shared with the output's own flag, so the worker can clear isRecording even after the output
    // is gone.
    std::shared_ptr<std::atomic<bool>> recording;
    MovieWriter::Options options;
    CaptureDevicePosition camera = CaptureDevicePosition::back;

    std::unique_ptr<MovieWriter> writer;
    std::optional<Error> failure;
    // Frames and samples already appended; encodeUpTo only adds the difference to its targets.
    int frames = 0;
    long long samples = 0;
    // Scratch buffer reused by every audio append.
    std::vector<float> tone;

    std::shared_ptr<CaptureMovieFileOutput> owner() const {
        return std::static_pointer_cast<CaptureMovieFileOutput>(output.lock());
    }

    // The writer's failures reach the delegate as the capture's own unknown failure, keeping
    // the writer's text.
    static Error captureFailure(const Error& writerError) {
        return Error{CaptureError::kDomain, CaptureError::kUnknown, writerError.description};
    }

    // On failure the writer stays empty and failure is set, so later encodeUpTo calls do nothing
    // and finish reports the error; didStartRecording is sent only once the writer exists.
    void open() {
        auto created = MovieWriter::create(file, options);
        if (!created) {
            failure = captureFailure(created.error());
            return;
        }
        writer = std::move(*created);
        if (auto d = delegate.lock()) d->didStartRecording(owner(), file, connections);
    }

    // Catches up to absolute targets rather than adding fixed amounts, so a late tick loses
    // nothing. Example: targets of 15 frames and 22050 samples against counts of 12 and 17640
    // append frames 12 to 14 and 4410 samples. Each frame is stamped with its index over 30, not
    // with the time it is encoded.
    void encodeUpTo(int frameCount, long long sampleCount) {
        if (!writer || failure) return;
        while (frames < frameCount) {
            auto picture = captureTestPicture(options.width, options.height, camera, frames,
                                              static_cast<double>(frames) / kFramesPerSecond);
            if (auto appended = writer->appendFrame(picture); !appended) {
                failure = captureFailure(appended.error());
                return;
            }
            ++frames;
        }
        // Skipped without a microphone input, where the sample rate was set to 0, so the sample
        // targets from feed are then ignored.
        if (options.audioSampleRate > 0 && sampleCount > samples) {
            auto count = static_cast<size_t>(sampleCount - samples);
            // The tone starts at the absolute sample index, so consecutive chunks join without a
            // jump in phase.
            captureTestTone(options.audioSampleRate, samples, count, tone);
            if (auto appended = writer->appendAudio(tone.data(), tone.size()); !appended) {
                failure = captureFailure(appended.error());
                return;
            }
            samples = sampleCount;
        }
    }

    // A writer failure, or a recording with no frames, takes precedence over the given reason. The
    // file is deleted on any failure, including a failed open where it may not exist; the
    // error_code overload keeps that from throwing. The flag is cleared before the delegate is
    // called, so isRecording is already false inside didFinishRecording.
    void finish(std::optional<Error> reason) {
        if (writer && !failure) {
            if (frames == 0)
                failure = Error{CaptureError::kDomain, CaptureError::kNoDataCaptured,
                                "the recording stopped before the camera delivered a picture"};
            else if (auto finished = writer->finish(); !finished)
                failure = captureFailure(finished.error());
        }
        writer.reset();
        if (failure) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        recording->store(false);
        auto error = failure ? failure : reason;
        if (auto d = delegate.lock()) d->didFinishRecording(owner(), file, connections, error);
    }
};

CaptureMovieFileOutput::CaptureMovieFileOutput()
    : queue_(DispatchQueue::serial("kit.media.capture.movie-file-output")) {}

CaptureMovieFileOutput::~CaptureMovieFileOutput() {
    // The file in progress is completed (the queue drains as it goes) and its delegate told.
    finishRecording(std::nullopt);
}

// Sends the failure through the worker like a normal finish, so the delegate is never called from
// inside startRecording. The output must be owned by a shared_ptr for shared_from_this; the task
// holds it only weakly.
void CaptureMovieFileOutput::failAtOnce(const std::filesystem::path& file,
                                        std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate,
                                        Error error) {
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    auto connections = this->connections();
    queue_->async([weak = std::weak_ptr(self), file, delegate, connections, error] {
        if (auto d = delegate.lock()) d->didFinishRecording(weak.lock(), file, connections, error);
    });
}

void CaptureMovieFileOutput::startRecording(
    const std::filesystem::path& file, std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate) {
    // A second call while job_ is set is dropped without telling its delegate.
    if (job_) return;
    auto s = session();
    auto camera = s ? s->inputWithMediaType(CaptureMediaType::video) : nullptr;
    if (!s || !s->isRunning() || !camera) {
        failAtOnce(file, delegate,
                   {CaptureError::kDomain, CaptureError::kSessionNotRunning,
                    "no running session with a camera"});
        return;
    }
    std::error_code ec;
    // symlink_status counts a dangling link as present; any type other than not_found, including
    // none from a failed lookup, refuses the path.
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found) {
        failAtOnce(file, delegate,
                   {CaptureError::kDomain, CaptureError::kFileAlreadyExists,
                    "a file is already there: " + file.filename().string()});
        return;
    }
    auto job = std::make_shared<Job>();
    job->file = file;
    job->delegate = std::move(delegate);
    job->output = weak_from_this();
    job->connections = connections();
    job->recording = recording_;
    job->camera = camera->device()->position();
    auto [width, height] = CaptureSession::dimensions(s->sessionPreset());
    job->options.width = width;
    job->options.height = height;
    job->options.framesPerSecond = kFramesPerSecond;
    job->options.rotationDegrees = 90;  // the sensor lies sideways in a phone held upright
    job->options.bitRate = 2000000;
    job->options.container = "mov";
    job->options.indexFirst = false;
    job->options.audioSampleRate =
        s->inputWithMediaType(CaptureMediaType::audio) ? kAudioSampleRate : 0;

    // State is set before the open task is queued, so feed and recordedDuration measure from this
    // moment and isRecording is true on return.
    recording_->store(true);
    file_ = file;
    startedAt_ = clock().monotonic();
    stoppedDuration_ = 0;
    job_ = job;
    queue_->async([job] { job->open(); });
    auto weak = std::weak_ptr(std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this()));
    // The timer holds the output weakly, so a tick neither keeps it alive nor acts on it once it
    // is gone.
    feedTimer_ = RunLoop::main().scheduleRepeating(kFeedInterval, [weak] {
        if (auto self = weak.lock()) self->feed();
    });
}

double CaptureMovieFileOutput::recordedDuration() const {
    if (!job_) return stoppedDuration_;
    const double elapsed = (clock().monotonic() - startedAt_).count();
    // Capped so the reading never passes maxRecordedDuration while the stop is still pending.
    return maxDuration_ > 0 ? std::min(elapsed, maxDuration_) : elapsed;
}

void CaptureMovieFileOutput::feed() {
    if (!job_) return;
    // Checked on the raw elapsed time; reaching the limit finishes instead of feeding. With a 0.1
    // s tick, a 2 s limit may be noticed at 2.07 s, yet the file still ends at 2 s.
    if (maxDuration_ > 0 && (clock().monotonic() - startedAt_).count() >= maxDuration_) {
        finishRecording(Error{CaptureError::kDomain, CaptureError::kMaximumDurationReached,
                              "the recording reached its maximum duration"});
        return;
    }
    const double elapsed = recordedDuration();
    auto job = job_;
    // The epsilon keeps a product that should be a whole number but lands a hair below it from
    // losing that frame.
    const int frames = static_cast<int>(std::floor(elapsed * kFramesPerSecond + 1e-6));
    const auto samples = std::llround(elapsed * kAudioSampleRate);
    queue_->async([job, frames, samples] { job->encodeUpTo(frames, samples); });
}

void CaptureMovieFileOutput::stopRecording() {
    finishRecording(std::nullopt);
}

// Cancels the timer first so no further feed runs. The final counts use the same capped duration
// that stoppedDuration_ keeps, so the file matches recordedDuration: a 2 s limit gives 60 frames
// and 88200 samples. Catch-up and finish share one task, so nothing else for this job runs between
// them. job_ is cleared at once, while isRecording stays true until that task ends.
void CaptureMovieFileOutput::finishRecording(std::optional<Error> reason) {
    if (!job_) return;
    RunLoop::main().cancel(feedTimer_);
    feedTimer_ = 0;
    const double duration = recordedDuration();
    stoppedDuration_ = duration;
    auto job = std::move(job_);
    job_.reset();
    const int frames = static_cast<int>(std::floor(duration * kFramesPerSecond + 1e-6));
    const auto samples = std::llround(duration * kAudioSampleRate);
    queue_->async([job, frames, samples, reason] {
        job->encodeUpTo(frames, samples);
        job->finish(reason);
    });
}

// Blocks until every queued task, including a pending finish and its delegate call, has run.
void CaptureMovieFileOutput::waitUntilIdle() {
    queue_->waitUntilIdle();
}

}  // namespace kit
