#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/media/AudioDataSource.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

enum class AudioPlayerState {
    ready,
    running,
    playing,
    buffering,
    paused,
    stopped,
    error,
    disposed
};

// The audio streaming player: a byte pump with no sound. It pulls the bytes of one data source
// on a thread of its own at the stream's byte rate, measured on the kit clock, and reads the
// audio header (WAV or MP3, through FFmpeg) to learn that rate and the duration. Operations are
// called on the main thread; state, progress and duration may be read from any thread.
//
// The thread and what it calls back into (the source's events, the pump) belong to this base
// alone, never to a subclass: the destructor stops and joins the thread before any member goes,
// and the source's events reach a member of the base rather than the object's virtual
// functions, whose table a subclass's destruction has already changed. At the program's orderly
// end (kit::endProcessServices) every player still alive, one a screen never let go of
// included, stops and joins its thread and closes its source; it is then disposed.
class AudioStreamPlayer {
public:
    // How much the player reads ahead of what it has "played".
    static constexpr double kBufferSeconds = 2;
    static constexpr size_t kHeaderProbeBytes = 32 * 1024;

    AudioStreamPlayer();
    virtual ~AudioStreamPlayer();  // disposes
    AudioStreamPlayer(const AudioStreamPlayer&) = delete;
    AudioStreamPlayer& operator=(const AudioStreamPlayer&) = delete;

    // Replaces whatever was playing with the source and starts it.
    void playDataSource(std::shared_ptr<AudioDataSource> source, std::string queueItemId);
    void pause();
    void resume();
    void stop();
    void seekToTime(double seconds);
    // One step, so that no moment passes between the two in which the music counts as played.
    void seekToTimeAndPause(double seconds);
    void dispose();

    AudioPlayerState state() const { return state_.load(); }
    double progress() const;  // seconds played
    double duration() const;  // seconds; 0 while unknown
    int64_t bytesRead() const { return bytesRead_.load(); }
    std::string currentItemId() const;
    std::optional<std::string> lastError() const;

private:
    // The source's events, on the player's thread.
    class SourceEvents final : public AudioDataSource::Delegate {
    public:
        explicit SourceEvents(AudioStreamPlayer& player) : player_(player) {}
        void dataSourceDataAvailable(AudioDataSource&) override { player_.pump(); }
        void dataSourceErrorOccured(AudioDataSource&) override { player_.sourceFailed(); }
        void dataSourceEof(AudioDataSource&) override { player_.sourceEnded(); }

    private:
        AudioStreamPlayer& player_;
    };

    void post(std::function<void()> task);
    void threadMain();
    void stopThread();  // main thread; joins it, and it closes the source as it ends
    void pump();
    void sourceFailed();
    void sourceEnded();
    void seekSource(double seconds);  // on the player's thread
    void pauseRun();                  // on the player's thread
    bool probeHeader();
    double playedSecondsLocked() const;
    void setState(AudioPlayerState state) { state_.store(state); }
    void startClockTimer();
    void stopClockTimer();

    SourceEvents sourceEvents_{*this};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
    std::thread thread_;

    // Owned by the player's thread.
    std::shared_ptr<AudioDataSource> source_;
    std::vector<uint8_t> probe_;
    bool headerKnown_ = false;
    // The source said it reached its end; its reads may still hold bytes that came before.
    bool sourceEnded_ = false;
    // A read after that end gave nothing: every byte of the source has been read.
    bool sourceDrained_ = false;
    bool wantsToPlay_ = true;  // the user's choice: paused or not

    // Shared, under mutex_.
    std::string itemId_;
    double byteRate_ = 0;     // bytes per second of the audio data
    int64_t dataOffset_ = 0;  // where the audio data starts in the file
    double duration_ = 0;
    double playedBase_ = 0;                      // seconds played before the current run
    std::optional<MonotonicTime> runStartedAt_;  // kit clock at the start of the current run
    std::optional<std::string> lastError_;

    std::atomic<AudioPlayerState> state_{AudioPlayerState::ready};
    std::atomic<int64_t> bytesRead_{0};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    TimerId clockTimer_ = 0;
};

}  // namespace kit
