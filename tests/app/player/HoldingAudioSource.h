#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tests/support/RecordingAudioSource.h"

namespace jvtest {

// A real source passed through to the real player that holds the player's thread once at one
// point (inside the first seek, or in the report of the source's end) until the test lets it
// go: what the test does meanwhile happens while that thread is there, however the threads are
// scheduled.
class HoldingAudioSource : public RecordingAudioSource {
public:
    enum class Point { seek, end };

    HoldingAudioSource(std::shared_ptr<kit::AudioDataSource> inner, Point point)
        : RecordingAudioSource(std::move(inner)), point_(point) {}
    ~HoldingAudioSource() override { release(); }

    // Whether the player's thread has reached the point (it may still be held there).
    bool reached() const {
        std::lock_guard lock(holdMutex_);
        return reached_;
    }
    void release() {
        {
            std::lock_guard lock(holdMutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    void seekToOffset(int64_t offset) override {
        if (point_ == Point::seek) holdOnce();
        RecordingAudioSource::seekToOffset(offset);
    }

private:
    void dataSourceEof(kit::AudioDataSource&) override {
        if (point_ == Point::end) holdOnce();
        signalEof();
    }
    void holdOnce() {
        std::unique_lock lock(holdMutex_);
        if (reached_) return;
        reached_ = true;
        // Bounded, so that a test that fails before releasing does not hang its process.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
    }

    const Point point_;
    mutable std::mutex holdMutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

}  // namespace jvtest
