/*
 * Wraps an inner audio data source and forwards every call to it, appending each chunk that
 * readIntoBuffer returns to a string kept under a mutex. On open it makes itself the inner
 * source's delegate and re-raises that source's data, error and end signals as its own, so the
 * player above sees them through this wrapper.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "kit/media/AudioDataSource.h"

namespace jvtest {

// Stands between a real data source and the real player, passing everything through, and keeps
// every byte the player was given: what the player would have decoded.
class RecordingAudioSource : public kit::AudioDataSource, private kit::AudioDataSource::Delegate {
public:
    explicit RecordingAudioSource(std::shared_ptr<kit::AudioDataSource> inner)
        : inner_(std::move(inner)) {}

    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    size_t receivedSize() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

    // The delegate and events poster must be set before the inner open, or signals raised while
    // opening would not reach the player.
    void open() override {
        inner_->setDelegate(this);
        inner_->setEventsPoster(eventsPoster());
        inner_->open();
    }
    void close() override { inner_->close(); }
    int readIntoBuffer(uint8_t* buffer, int size) override {
        const int n = inner_->readIntoBuffer(buffer, size);
        // Only positive counts are appended, so zero or error results pass through unrecorded.
        if (n > 0) {
            std::lock_guard lock(mutex_);
            received_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        }
        return n;
    }
    int64_t position() const override { return inner_->position(); }
    int64_t length() const override { return inner_->length(); }
    bool supportsSeek() const override { return inner_->supportsSeek(); }
    // Recorded bytes follow read order, so after a seek received() is not a contiguous copy of the
    // file.
    void seekToOffset(int64_t offset) override { inner_->seekToOffset(offset); }
    uint32_t audioFileTypeHint() const override { return inner_->audioFileTypeHint(); }
    bool hasBytesAvailable() const override { return inner_->hasBytesAvailable(); }

private:
    void dataSourceDataAvailable(kit::AudioDataSource&) override { signalDataAvailable(); }
    void dataSourceErrorOccured(kit::AudioDataSource&) override { signalErrorOccured(); }
    void dataSourceEof(kit::AudioDataSource&) override { signalEof(); }

    std::shared_ptr<kit::AudioDataSource> inner_;
    mutable std::mutex mutex_;
    std::string received_;
};

}  // namespace jvtest
