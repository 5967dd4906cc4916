#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/net/HttpReadStream.h"

namespace kit {

// The platform's four-character audio file type codes, each the big-endian number of its letters.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Where the bytes an audio streaming player pulls come from. The player calls everything on its
// own thread, and the source signals it through the delegate on that thread.
class AudioDataSource {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void dataSourceDataAvailable(AudioDataSource& source) = 0;
        virtual void dataSourceErrorOccured(AudioDataSource& source) = 0;
        virtual void dataSourceEof(AudioDataSource& source) = 0;
    };
    // Runs a task on the thread that owns the source (the player's).
    using Poster = std::function<void(std::function<void()>)>;

    virtual ~AudioDataSource() = default;

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    void setEventsPoster(Poster poster) { poster_ = std::move(poster); }
    const Poster& eventsPoster() const { return poster_; }

    virtual void open() = 0;
    virtual void close() = 0;
    // Up to size bytes into buffer: the count, 0 when nothing can be read now, -1 on failure.
    virtual int readIntoBuffer(uint8_t* buffer, int size) = 0;
    virtual int64_t position() const = 0;
    virtual int64_t length() const = 0;  // 0 while unknown
    virtual bool supportsSeek() const { return false; }
    virtual void seekToOffset(int64_t offset) = 0;
    virtual uint32_t audioFileTypeHint() const { return 0; }
    virtual bool hasBytesAvailable() const = 0;

protected:
    void signalDataAvailable();
    void signalErrorOccured();
    void signalEof();

private:
    Delegate* delegate_ = nullptr;
    Poster poster_;
};

// The base of network sources: one HTTP read stream at a time, whose events arrive on the
// player's thread. A subclass builds the request and reads the answer's header; the base keeps
// the stream, the error state and the raw reads.
class AudioStreamDataSource : public AudioDataSource {
public:
    ~AudioStreamDataSource() override;
    void close() override;
    bool hasBytesAvailable() const override;
    bool isInErrorState() const { return errorState_; }

protected:
    // Opens the stream with the request; false (error signalled) when it cannot.
    bool openStream(const std::string& url,
                    std::vector<std::pair<std::string, std::string>> headers);
    HttpReadStream* stream() const { return stream_.get(); }
    // The raw read from the stream: count, 0 when nothing is there now or at the end, -1 on error.
    int readFromStream(uint8_t* buffer, int size);
    // Stream events, on the player's thread.
    virtual void dataAvailable() { signalDataAvailable(); }
    virtual void endEncountered() { signalEof(); }
    virtual void errorOccurred();
    void setErrorState(bool error) { errorState_ = error; }

private:
    std::unique_ptr<HttpReadStream> stream_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    uint64_t streamSerial_ = 0;
    bool errorState_ = false;
};

}  // namespace kit
