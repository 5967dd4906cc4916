/*
 * Passes data-source events to the delegate and drives an HTTP read stream for the streaming
 * source. openStream replaces any earlier stream and tags the new one with a fresh serial. Its
 * events are posted through eventsPoster to the player's thread, where tasks for an old serial or
 * a destroyed source are dropped. An open failure or a stream error sets the error state and
 * signals the delegate.
 */
#include "kit/media/AudioDataSource.h"

#include <atomic>

namespace kit {

void AudioDataSource::signalDataAvailable() {
    if (delegate_) delegate_->dataSourceDataAvailable(*this);
}

void AudioDataSource::signalErrorOccured() {
    if (delegate_) delegate_->dataSourceErrorOccured(*this);
}

void AudioDataSource::signalEof() {
    if (delegate_) delegate_->dataSourceEof(*this);
}

AudioStreamDataSource::~AudioStreamDataSource() {
    // Expiring alive_ first makes tasks already posted return without touching the destroyed
    // source.
    alive_.reset();
    if (stream_) stream_->close();
}

void AudioStreamDataSource::close() {
    // A new serial turns tasks already posted for the old stream into no-ops.
    ++streamSerial_;
    if (stream_) stream_->close();
    stream_.reset();
}

bool AudioStreamDataSource::hasBytesAvailable() const {
    return stream_ && stream_->hasBytesAvailable();
}

bool AudioStreamDataSource::openStream(const std::string& url,
                                       std::vector<std::pair<std::string, std::string>> headers) {
    close();
    // close() already raised the serial; this raise gives the new stream a number of its own.
    uint64_t serial = ++streamSerial_;
    stream_ = std::make_unique<HttpReadStream>(url, std::move(headers));
    // Events arrive on the transfer's thread and are handed to the player's; a burst of data
    // events collapses into one task.
    auto pendingData = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<bool> alive = alive_;
    auto poster = eventsPoster();
    stream_->setEventHandler([this, alive, serial, poster, pendingData](HttpReadStream::Event e) {
        // Without a poster, events are dropped.
        if (!poster) return;
        if (e == HttpReadStream::Event::openCompleted) return;
        // While a data task is pending, further data events post nothing. The flag is cleared
        // before dataAvailable runs, so data arriving during that call posts again.
        if (e == HttpReadStream::Event::hasBytesAvailable && pendingData->exchange(true)) return;
        poster([this, alive, serial, e, pendingData] {
            if (alive.expired() || serial != streamSerial_) return;
            switch (e) {
                case HttpReadStream::Event::hasBytesAvailable:
                    pendingData->store(false);
                    dataAvailable();
                    break;
                case HttpReadStream::Event::endEncountered:
                    endEncountered();
                    break;
                case HttpReadStream::Event::errorOccurred:
                    errorOccurred();
                    break;
                default:
                    break;
            }
        });
    });
    // On failure the error is signalled at once, inside this call.
    if (!stream_->open()) {
        stream_.reset();
        errorState_ = true;
        signalErrorOccured();
        return false;
    }
    errorState_ = false;
    return true;
}

int AudioStreamDataSource::readFromStream(uint8_t* buffer, int size) {
    // With no stream or a size of zero or less, nothing is read.
    if (!stream_ || size <= 0) return 0;
    return static_cast<int>(stream_->read(buffer, static_cast<size_t>(size)));
}

void AudioStreamDataSource::errorOccurred() {
    errorState_ = true;
    signalErrorOccured();
}

}  // namespace kit
