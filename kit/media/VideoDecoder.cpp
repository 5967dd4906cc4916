#include "kit/media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/media/FrameConverter.h"

namespace kit {

namespace {

// FFmpeg believes the sample counts a movie's boxes claim: a few hundred bytes of movie
// fragments can claim samples enough for gigabytes of index, allocated before a frame is read.
// Nothing the media layer itself needs comes near this in one allocation. Set before main, while
// no thread can be allocating.
[[maybe_unused]] const bool kFfmpegAllocationsBounded = [] {
    av_max_alloc(size_t{64} << 20);
    return true;
}();

constexpr double kEpsilon = 1e-6;
constexpr int kReadBufferSize = 32 * 1024;
constexpr auto kAskAgain = std::chrono::milliseconds(500);

Error decodeError(const std::string& text) {
    return Error{"kit.media", -11821, "无法解码视频：" + text};
}

int readPacket(void* opaque, uint8_t* buffer, int size) {
    return static_cast<VideoDecoder*>(opaque)->readBytes(buffer, size);
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    return static_cast<VideoDecoder*>(opaque)->seekBytes(offset, whence);
}

}  // namespace

// The worker's FFmpeg state; only the worker touches it.
struct VideoDecoder::Codec {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    FrameConverter converter;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* pending = nullptr;  // decoded, waiting to learn whether it is late
    bool hasPending = false;
    int stream = -1;
    double timeBase = 0;
    double startTime = 0;
    double frameDuration = 1.0 / 30;
    double trackEnd = 0;  // what the container says, 0 when it does not
    uint64_t generation = 0;
    int decodedFrames = 0;
    MediaSeconds lastTime = 0;

    ~Codec() {
        av_frame_free(&pending);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

VideoDecoder::VideoDecoder(Source source, Callbacks callbacks, MediaSeconds startAt, int outWidth,
                           int outHeight)
    : source_(std::move(source)), callbacks_(std::move(callbacks)) {
    outWidth_ = std::max(1, outWidth);
    outHeight_ = std::max(1, outHeight);
    playbackTime_ = startAt;
    decodedUpTo_ = startAt;
    if (startAt > 0) seekTo_ = startAt;
    worker_ = std::thread([this] { run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void VideoDecoder::addBytes(int64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        auto& piece = pieces_[offset];
        if (piece.size() >= bytes.size()) return;
        heldBytes_ += static_cast<int64_t>(bytes.size() - piece.size());
        piece.assign(bytes);
        // Far behind the reading and over the limit: those bytes can be asked for again.
        const int64_t keepFrom = readPosition_ - (1 << 20);
        for (auto it = pieces_.begin(); heldBytes_ > kMaxHeldBytes && it != pieces_.end();) {
            if (it->first + static_cast<int64_t>(it->second.size()) > keepFrom) break;
            heldBytes_ -= static_cast<int64_t>(it->second.size());
            it = pieces_.erase(it);
        }
    }
    wake_.notify_all();
}

void VideoDecoder::setPlaybackTime(MediaSeconds time) {
    playbackTime_ = time;
}

void VideoDecoder::seek(MediaSeconds time) {
    {
        std::lock_guard lock(mutex_);
        seekTo_ = time;
        ++generation_;
        queue_.clear();
        decodedUpTo_ = time;
        ended_ = false;
        playbackTime_ = time;
    }
    wake_.notify_all();
}

void VideoDecoder::setOutputSize(int width, int height) {
    std::lock_guard lock(mutex_);
    outWidth_ = std::max(1, width);
    outHeight_ = std::max(1, height);
}

std::optional<VideoFrame> VideoDecoder::take(MediaSeconds time) {
    std::optional<VideoFrame> chosen;
    {
        std::lock_guard lock(mutex_);
        while (!queue_.empty() && queue_.front().frame.time <= time + kEpsilon) {
            if (chosen) ++dropped_;
            chosen = std::move(queue_.front().frame);
            queue_.pop_front();
        }
    }
    if (chosen) wake_.notify_all();
    return chosen;
}

bool VideoDecoder::isParked() const {
    std::lock_guard lock(mutex_);
    return parked_;
}

size_t VideoDecoder::queuedFrames() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

MediaSeconds VideoDecoder::decodedUpTo() const {
    std::lock_guard lock(mutex_);
    return decodedUpTo_;
}

int VideoDecoder::readBytes(uint8_t* out, int size) {
    std::unique_lock lock(mutex_);
    if (readPosition_ >= source_.length) return AVERROR_EOF;
    for (;;) {
        if (stop_ || (seekTo_ && opened_)) {
            waitingForBytes_ = false;
            askedFor_ = -1;
            return AVERROR_EXIT;
        }
        // The piece that holds the read position, if one does.
        auto it = pieces_.upper_bound(readPosition_);
        size_t copied = 0;
        while (it != pieces_.begin() && copied < static_cast<size_t>(size)) {
            auto piece = std::prev(it);
            const int64_t end = piece->first + static_cast<int64_t>(piece->second.size());
            if (end <= readPosition_) break;
            const auto from = static_cast<size_t>(readPosition_ - piece->first);
            const size_t n =
                std::min(static_cast<size_t>(size) - copied, piece->second.size() - from);
            std::memcpy(out + copied, piece->second.data() + from, n);
            copied += n;
            readPosition_ += static_cast<int64_t>(n);
            it = pieces_.upper_bound(readPosition_);
        }
        if (copied > 0) {
            waitingForBytes_ = false;
            return static_cast<int>(copied);
        }
        if (!waitingForBytes_ || askedFor_ != readPosition_) {
            waitingForBytes_ = true;
            askedFor_ = readPosition_;
            const int64_t want = readPosition_;
            lock.unlock();
            if (callbacks_.needBytes) callbacks_.needBytes(want);
            // The frame in hand is the newest there will be for a while: it is shown (once
            // the queue has room for it).
            if (releasePending_) releasePending_();
            lock.lock();
            continue;
        }
        // A request for the bytes may have been dropped on the way (cancelled, failed): the
        // worker asks again now and then while it waits.
        if (wake_.wait_for(lock, kAskAgain) == std::cv_status::timeout) askedFor_ = -1;
    }
}

int64_t VideoDecoder::seekBytes(int64_t offset, int whence) {
    std::lock_guard lock(mutex_);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return source_.length;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += readPosition_;
            break;
        case SEEK_END:
            offset += source_.length;
            break;
        default:
            return -1;
    }
    if (offset < 0 || offset > source_.length) return -1;
    readPosition_ = offset;
    return offset;
}

bool VideoDecoder::stopping() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void VideoDecoder::fail(Error error) {
    ended_ = true;
    if (callbacks_.failed) callbacks_.failed(std::move(error));
}

bool VideoDecoder::open(Codec& c) {
    av_log_set_level(AV_LOG_QUIET);  // the app writes no log, and neither does its media layer
    if (source_.file.empty()) {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferSize));
        c.io =
            avio_alloc_context(buffer, kReadBufferSize, 0, this, readPacket, nullptr, seekPacket);
        if (!c.io) {
            av_free(buffer);
            fail(decodeError("内存不足"));
            return false;
        }
        c.format = avformat_alloc_context();
        c.format->pb = c.io;
        c.format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Otherwise the demuxer, free to seek, walks every fragment box to the end of the file
        // before the first picture: the whole download.
        // Nor does it look seconds ahead for the frame rate its empty movie box leaves out:
        // each sample's duration is in its fragment.
        if (source_.fragmented) {
            c.format->flags |= AVFMT_FLAG_IGNIDX;
            c.format->fps_probe_size = 1;
        }
    }
    const std::string path = source_.file.string();
    if (avformat_open_input(&c.format, source_.file.empty() ? nullptr : path.c_str(), nullptr,
                            nullptr) < 0) {
        c.format = nullptr;  // freed by FFmpeg on failure
        if (!stopping()) fail(decodeError("无法打开影片"));
        return false;
    }
    if (avformat_find_stream_info(c.format, nullptr) < 0) {
        if (!stopping()) fail(decodeError("无法读取影片的轨道"));
        return false;
    }
    c.stream = av_find_best_stream(c.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (c.stream < 0) {
        fail(decodeError("影片没有视频轨道"));
        return false;
    }
    AVStream* st = c.format->streams[c.stream];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) {
        fail(decodeError("不支持这种视频编码"));
        return false;
    }
    c.codec = avcodec_alloc_context3(decoder);
    if (!c.codec || avcodec_parameters_to_context(c.codec, st->codecpar) < 0) {
        fail(decodeError("视频参数无效"));
        return false;
    }
    c.codec->thread_count = 1;
    // A damaged frame is reported, not patched over, so it can be skipped.
    c.codec->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(c.codec, decoder, nullptr) < 0) {
        fail(decodeError("无法打开视频解码器"));
        return false;
    }
    c.timeBase = av_q2d(st->time_base);
    c.startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time * c.timeBase : 0;
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) c.frameDuration = 1 / av_q2d(rate);
    if (st->duration > 0)
        c.trackEnd = st->duration * c.timeBase;
    else if (c.format->duration > 0)
        c.trackEnd = static_cast<double>(c.format->duration) / AV_TIME_BASE;
    c.packet = av_packet_alloc();
    c.frame = av_frame_alloc();
    c.pending = av_frame_alloc();
    if (!c.packet || !c.frame || !c.pending) {
        fail(decodeError("内存不足"));
        return false;
    }
    return true;
}

void VideoDecoder::run() {
    Codec codec;
    if (!open(codec)) return;
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
    }
    decodeLoop(codec);
}

void VideoDecoder::park(std::unique_lock<std::mutex>& lock, const std::function<bool()>& until) {
    if (until()) return;
    parked_ = true;
    wake_.wait(lock, until);
    parked_ = false;
}

bool VideoDecoder::canContinue(std::unique_lock<std::mutex>& lock) {
    park(lock, [&] { return stop_ || seekTo_ || (!ended_ && queue_.size() < kQueuedFrames); });
    return !stop_;
}

void VideoDecoder::decodeLoop(Codec& c) {
    auto frameTime = [&](const AVFrame* f) {
        int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = f->pts;
        if (pts == AV_NOPTS_VALUE) return c.lastTime + c.frameDuration;
        return pts * c.timeBase - c.startTime;
    };
    // Converts the pending frame and queues it for the main loop.
    auto queuePending = [&] {
        if (!c.hasPending) return;
        c.hasPending = false;
        int width, height;
        {
            // One decoded packet can bring several frames (a decoder that reorders hands out
            // its last few at the end): each waits, unconverted, for room in the queue.
            std::unique_lock lock(mutex_);
            park(lock, [&] {
                return stop_ || c.generation != generation_ || queue_.size() < kQueuedFrames;
            });
            if (stop_ || c.generation != generation_) {
                av_frame_unref(c.pending);
                return;
            }
            width = outWidth_;
            height = outHeight_;
        }
        AVFrame* f = c.pending;
        const MediaSeconds time = frameTime(f);
        auto image = std::make_shared<Image>(width, height);
        const bool convertedWhole = c.converter.toRgba(*f, width, height, image->bytes().data());
        av_frame_unref(f);
        if (!convertedWhole) return;
        ++converted_;
        {
            std::lock_guard lock(mutex_);
            if (c.generation != generation_) return;  // a seek came meanwhile
            queue_.push_back({VideoFrame{std::move(image), time}, c.generation});
        }
        if (callbacks_.framesReady) callbacks_.framesReady();
    };
    // A decoded frame: the one before it is kept unless this one is already due.
    auto decoded = [&](AVFrame* f) {
        const MediaSeconds time = frameTime(f);
        ++c.decodedFrames;
        c.lastTime = time;
        if (c.hasPending) {
            if (time <= playbackTime_.load() + kEpsilon) {
                av_frame_unref(c.pending);
                c.hasPending = false;
                ++dropped_;
            } else {
                queuePending();
            }
        }
        av_frame_move_ref(c.pending, f);
        c.hasPending = true;
        std::lock_guard lock(mutex_);
        if (c.generation == generation_) decodedUpTo_ = time;
    };
    // Receives what the decoder has; false after a damaged frame (skip to the next key frame).
    auto receive = [&]() {
        for (;;) {
            int rc = avcodec_receive_frame(c.codec, c.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0 || c.frame->decode_error_flags || (c.frame->flags & AV_FRAME_FLAG_CORRUPT)) {
                av_frame_unref(c.frame);
                return false;
            }
            decoded(c.frame);
        }
    };
    releasePending_ = queuePending;
    bool skipToKeyFrame = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!canContinue(lock)) return;
            if (seekTo_) {
                const MediaSeconds to = *seekTo_;
                seekTo_.reset();
                // An end the worker reached after the seek was asked for is not this one.
                ended_ = false;
                c.generation = generation_;
                lock.unlock();
                if (c.io) {
                    c.io->error = 0;
                    c.io->eof_reached = 0;
                }
                const auto ts = static_cast<int64_t>((to + c.startTime) / c.timeBase);
                if (av_seek_frame(c.format, c.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
                    av_seek_frame(c.format, c.stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
                avcodec_flush_buffers(c.codec);
                av_frame_unref(c.pending);
                c.hasPending = false;
                skipToKeyFrame = false;
                continue;
            }
        }
        int rc = av_read_frame(c.format, c.packet);
        if (rc == AVERROR_EXIT) continue;  // a seek or the stop came while reading
        if (rc < 0) {
            // The end, or bytes that stop short: what the decoder still holds comes out, and
            // the last frame is kept whatever the time.
            avcodec_send_packet(c.codec, nullptr);
            receive();
            // Said before the last frame goes out, so whoever takes it knows it is the last.
            ended_ = true;
            queuePending();
            avcodec_flush_buffers(c.codec);
            if (c.decodedFrames == 0) return fail(decodeError("没有一帧能解码"));
            if (c.trackEnd > 0 && c.lastTime + 2 * c.frameDuration < c.trackEnd)
                return fail(decodeError("影片的数据在轨道结束前中断"));
            continue;
        }
        const bool video = c.packet->stream_index == c.stream;
        const bool key = (c.packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (!video || (skipToKeyFrame && !key)) {
            av_packet_unref(c.packet);
            continue;
        }
        skipToKeyFrame = false;
        rc = avcodec_send_packet(c.codec, c.packet);
        av_packet_unref(c.packet);
        if ((rc < 0 && rc != AVERROR(EAGAIN)) || !receive()) {
            avcodec_flush_buffers(c.codec);
            skipToKeyFrame = true;
        }
    }
}

}  // namespace kit
