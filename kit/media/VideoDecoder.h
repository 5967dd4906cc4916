#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kit/base/Error.h"
#include "kit/image/Image.h"
#include "kit/media/MediaTime.h"

namespace kit {

// One picture of a movie's video track, converted for drawing.
struct VideoFrame {
    std::shared_ptr<const Image> image;  // stored orientation; the track's rotation is not applied
    MediaSeconds time = 0;               // presentation time
};

// Decodes the video track of one movie with FFmpeg on a worker thread of its own, a few frames
// ahead of the play position, and converts each frame it keeps to RGBA at the size it is told.
//
// The movie is a file, or bytes that arrive in pieces (a movie streamed through a resource
// loader): the worker then reads what has been handed to it and, where the next byte is not
// there yet, asks for it (needBytes) and waits. While it waits the picture cannot go on, which
// the item reports as not likely to keep up.
//
// At most kQueuedFrames wait to be taken; a decoded frame with no room waits unconverted. A
// frame is dropped unconverted when the frame after it is already due (it would never be
// seen); the last frame before the end or a break is always kept. A frame that fails to decode
// is skipped together with what follows up to the next key frame. A track that cannot be
// decoded at all (no decoder, or not one frame) fails, as does a movie whose bytes end before
// its track does. Callbacks come on the worker; they hand their news to the main loop.
class VideoDecoder {
public:
    // Frames held ahead of the play position, at most.
    static constexpr size_t kQueuedFrames = 4;
    // Streamed bytes kept at most; what lies well behind the reading goes first.
    static constexpr int64_t kMaxHeldBytes = 32ll << 20;

    struct Source {
        std::filesystem::path file;  // a movie file, or
        int64_t length = 0;          // the length of a movie whose bytes are handed in
        // The streamed movie carries its samples in movie fragments: it is opened from its
        // movie box and first fragment, each later fragment read as playback reaches it, rather
        // than after every fragment box of the file has come.
        bool fragmented = false;
    };
    struct Callbacks {
        std::function<void()> framesReady;              // a frame was queued
        std::function<void(int64_t offset)> needBytes;  // the worker waits for this byte
        std::function<void(Error error)> failed;        // the worker has given up
    };

    VideoDecoder(Source source, Callbacks callbacks, MediaSeconds startAt, int outWidth,
                 int outHeight);
    ~VideoDecoder();  // stops the worker and waits for it
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Main thread. Bytes of a streamed movie as they come.
    void addBytes(int64_t offset, std::string_view bytes);
    // Where playback is: frames due before it are late.
    void setPlaybackTime(MediaSeconds time);
    // Throws away what is queued and starts again from the key frame at or before time.
    void seek(MediaSeconds time);
    // The size frames are converted to from now on (stored orientation, pixels).
    void setOutputSize(int width, int height);
    // The newest queued frame due at time (those before it are dropped), or nullopt when none
    // is due yet.
    std::optional<VideoFrame> take(MediaSeconds time);

    // Any thread.
    bool isWaitingForBytes() const { return waitingForBytes_.load(); }
    // The newest frame decoded since the last seek (or the seek's time before the first one):
    // how far the picture can go while the worker waits for bytes.
    MediaSeconds decodedUpTo() const;
    bool reachedEnd() const { return ended_.load(); }
    // The worker waits for the main loop: its queue is full, or it is past the end.
    bool isParked() const;
    size_t queuedFrames() const;
    int framesConverted() const { return converted_.load(); }
    int framesDropped() const { return dropped_.load(); }

    // For the worker's FFmpeg reader.
    int readBytes(uint8_t* out, int size);
    int64_t seekBytes(int64_t offset, int whence);

private:
    struct Codec;
    void run();
    bool open(Codec& codec);
    void decodeLoop(Codec& codec);
    bool canContinue(std::unique_lock<std::mutex>& lock);
    // Waits, seen as parked, until the main loop makes `until` true.
    void park(std::unique_lock<std::mutex>& lock, const std::function<bool()>& until);
    void fail(Error error);
    bool stopping() const;

    Source source_;
    Callbacks callbacks_;
    std::thread worker_;
    std::function<void()> releasePending_;  // the worker's own

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool parked_ = false;
    std::optional<MediaSeconds> seekTo_;
    // Until the movie is open a seek waits its turn: cutting the opening's reads short would
    // fail a movie that is only being started at a later time.
    bool opened_ = false;
    uint64_t generation_ = 0;  // counts seeks; frames of an earlier one are stale
    struct Queued {
        VideoFrame frame;
        uint64_t generation;
    };
    std::deque<Queued> queue_;
    int outWidth_ = 0;
    int outHeight_ = 0;
    MediaSeconds decodedUpTo_ = 0;

    // Streamed bytes: pieces by offset, and where the worker reads.
    std::map<int64_t, std::string> pieces_;
    int64_t heldBytes_ = 0;
    int64_t readPosition_ = 0;
    int64_t askedFor_ = -1;

    std::atomic<MediaSeconds> playbackTime_{0};
    std::atomic<bool> waitingForBytes_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> converted_{0};
    std::atomic<int> dropped_{0};
};

}  // namespace kit
