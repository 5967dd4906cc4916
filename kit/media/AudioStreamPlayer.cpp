/*
 * Paces an audio stream without playing sound. A dedicated thread runs posted tasks one by one and
 * alone touches the data source, while the public operations only post tasks and the shared timing
 * fields are kept under a mutex. A repeating main-loop timer posts the pump every 100 ms. The pump
 * first gathers up to the probe size in bytes and hands them to FFmpeg through an in-memory reader
 * to learn the byte rate, data offset and duration. After that it reads only as far as played time
 * plus the buffer allowance permits, and switches between buffering, playing and stopped. Played
 * time is a base plus the kit clock elapsed since the current run began. A process-wide registry
 * lets the orderly process end stop every player thread still alive.
 */
#include "kit/media/AudioStreamPlayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "kit/base/ProcessExit.h"
#include "kit/runtime/Clock.h"

namespace kit {

using namespace std::chrono_literals;

namespace {

// In-memory input for FFmpeg probing: reads come from the collected probe bytes, while totalLength
// answers FFmpeg's questions about the size of the whole file.
struct ProbeInput {
    const std::vector<uint8_t>* bytes;
    int64_t position = 0;
    int64_t totalLength = 0;  // of the whole file; 0 when unknown
};

// Copies from the probe bytes at the current position and returns AVERROR_EOF rather than 0 once
// they are used up. For example, with 100 bytes held, position 96 and size 4096, it copies 4 bytes
// and moves position to 100.
int probeRead(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<ProbeInput*>(opaque);
    int64_t left = static_cast<int64_t>(in->bytes->size()) - in->position;
    if (left <= 0) return AVERROR_EOF;
    int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, in->bytes->data() + in->position, static_cast<size_t>(n));
    in->position += n;
    return n;
}

int64_t probeSeek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<ProbeInput*>(opaque);
    // AVSEEK_SIZE asks for the stream size: the whole file's length when the source knows it, else
    // -1 for unknown.
    if (whence & AVSEEK_SIZE) return in->totalLength > 0 ? in->totalLength : -1;
    int64_t target = offset;
    // Only the low two bits of whence are compared, so flag bits added to it do not change the
    // origin.
    if ((whence & 3) == SEEK_CUR) target = in->position + offset;
    // Seeking from the end needs the file length, and the target it gives may lie beyond the
    // probed bytes, which the range check below then refuses.
    if ((whence & 3) == SEEK_END) {
        if (in->totalLength <= 0) return -1;
        target = in->totalLength + offset;
    }
    // Only positions inside the collected bytes are reachable; a target equal to their size is
    // allowed, and the next read there returns EOF.
    if (target < 0 || target > static_cast<int64_t>(in->bytes->size())) return -1;
    in->position = target;
    return target;
}

// Every player alive, so that the program's orderly end stops their threads whoever still holds
// them. Never destroyed: a player may outlive the statics.
struct LivePlayers {
    std::mutex mutex;
    std::set<AudioStreamPlayer*> players;
    // Registered on the first player after each end, so that the players stop before the
    // services made before them (newest first), however often the process starts over.
    bool exitRegistered = false;
};

// Created on first use and never freed, so it stays usable from exit handlers and destructors that
// run late.
LivePlayers& livePlayers() {
    static auto* live = new LivePlayers;
    return *live;
}

}  // namespace

// Starts the thread, then adds the player to the registry. The exit handler is registered only
// while the flag is clear, and the handler clears it again, so the first player made after each
// process end registers a fresh one.
AudioStreamPlayer::AudioStreamPlayer() {
    thread_ = std::thread([this] { threadMain(); });
    auto& live = livePlayers();
    std::lock_guard lock(live.mutex);
    live.players.insert(this);
    if (live.exitRegistered) return;
    live.exitRegistered = true;
    registerProcessExit([] {
        auto& all = livePlayers();
        // Held throughout: a player cannot go while it is being stopped.
        std::lock_guard stopping(all.mutex);
        all.exitRegistered = false;
        // Each stopThread joins its thread while the registry lock is held; a destructor on
        // another thread waits at its erase until all are stopped.
        for (auto* player : all.players)
            player->stopThread();
    });
}

// Leaves the registry first, so the exit handler cannot stop a player already being destroyed.
// Then it joins the thread; a second stopThread finds the thread no longer joinable and only sets
// the state again.
AudioStreamPlayer::~AudioStreamPlayer() {
    {
        auto& live = livePlayers();
        std::lock_guard lock(live.mutex);
        live.players.erase(this);
    }
    stopThread();
    if (source_) source_->close();
    source_.reset();
}

void AudioStreamPlayer::stopThread() {
    // With alive_ false, timer callbacks that still fire stop posting. With quit_ set under the
    // mutex, post drops new tasks and the loop exits at its next wait. The join waits only for the
    // task already running.
    alive_->store(false);
    stopClockTimer();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    setState(AudioPlayerState::disposed);
}

void AudioStreamPlayer::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        // Once quit_ is set, tasks are dropped silently, so a source event or timer beat arriving
        // after the stop never runs.
        if (quit_) return;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void AudioStreamPlayer::threadMain() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
            // Tasks still queued when quit_ is set are discarded, not run.
            if (quit_) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    // The source belongs to this thread: it is closed here.
    if (source_) source_->close();
    source_.reset();
}

void AudioStreamPlayer::startClockTimer() {
    // A nonzero id means a timer is already scheduled, so repeated play calls do not stack timers.
    if (clockTimer_) return;
    // The kit clock moves on the main loop; each beat lets the pump read what the time played
    // has made room for.
    clockTimer_ = RunLoop::main().scheduleRepeating(100ms, [this, alive = alive_] {
        // The callback holds its own copy of the alive flag, so it can check it without touching a
        // player that may be gone.
        if (!alive->load()) return;
        post([this] { pump(); });
    });
}

void AudioStreamPlayer::stopClockTimer() {
    if (clockTimer_) RunLoop::main().cancel(clockTimer_);
    // Zeroing the id lets startClockTimer schedule again after a later play.
    clockTimer_ = 0;
}

// Shared timing and bytesRead_ reset at once on the calling thread, so readers see the new item
// from zero. The source swap waits for the player's thread, where the old source is closed before
// the new one is installed and opened.
void AudioStreamPlayer::playDataSource(std::shared_ptr<AudioDataSource> source,
                                       std::string queueItemId) {
    {
        std::lock_guard lock(mutex_);
        itemId_ = std::move(queueItemId);
        byteRate_ = 0;
        dataOffset_ = 0;
        duration_ = 0;
        playedBase_ = 0;
        runStartedAt_.reset();
        lastError_.reset();
    }
    bytesRead_ = 0;
    setState(AudioPlayerState::buffering);
    startClockTimer();
    post([this, source] {
        if (source_) source_->close();
        source_ = source;
        probe_.clear();
        headerKnown_ = false;
        sourceEnded_ = false;
        sourceDrained_ = false;
        wantsToPlay_ = true;
        // A null source leaves the player buffering with nothing to pump.
        if (!source_) return;
        source_->setDelegate(&sourceEvents_);
        // The source's events are queued as player tasks, which puts them on the player's thread.
        source_->setEventsPoster([this](std::function<void()> task) { post(std::move(task)); });
        source_->open();
    });
}

// Caller holds mutex_. For example, a base of 10 s with a run started 3.5 s ago gives 13.5, which
// a duration of 12 caps at 12.
double AudioStreamPlayer::playedSecondsLocked() const {
    double played = playedBase_;
    if (runStartedAt_) played += (clock().monotonic() - *runStartedAt_).count();
    if (duration_ > 0) played = std::min(played, duration_);
    return played;
}

double AudioStreamPlayer::progress() const {
    std::lock_guard lock(mutex_);
    return playedSecondsLocked();
}

double AudioStreamPlayer::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

std::string AudioStreamPlayer::currentItemId() const {
    std::lock_guard lock(mutex_);
    return itemId_;
}

std::optional<std::string> AudioStreamPlayer::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void AudioStreamPlayer::pause() {
    post([this] { pauseRun(); });
}

void AudioStreamPlayer::pauseRun() {
    // The wish is cleared even when nothing is running, so a later pump lands in paused instead of
    // starting a run.
    wantsToPlay_ = false;
    auto s = state();
    if (s != AudioPlayerState::playing && s != AudioPlayerState::buffering) return;
    {
        std::lock_guard lock(mutex_);
        playedBase_ = playedSecondsLocked();
        runStartedAt_.reset();
    }
    setState(AudioPlayerState::paused);
}

void AudioStreamPlayer::resume() {
    post([this] {
        wantsToPlay_ = true;
        // Only a paused player resumes; it goes back to buffering and the pump decides when
        // playing starts.
        if (state() != AudioPlayerState::paused) return;
        setState(AudioPlayerState::buffering);
        pump();
    });
}

void AudioStreamPlayer::stop() {
    post([this] {
        wantsToPlay_ = false;
        if (source_) source_->close();
        source_.reset();
        {
            std::lock_guard lock(mutex_);
            // Played time is frozen at the stop; the pump ignores a stopped player from then on.
            playedBase_ = playedSecondsLocked();
            runStartedAt_.reset();
        }
        setState(AudioPlayerState::stopped);
    });
}

void AudioStreamPlayer::seekToTime(double seconds) {
    post([this, seconds] { seekSource(seconds); });
}

void AudioStreamPlayer::seekToTimeAndPause(double seconds) {
    post([this, seconds] {
        // The run stops before the source moves: however long the seek takes is not played.
        pauseRun();
        seekSource(seconds);
    });
}

void AudioStreamPlayer::seekSource(double seconds) {
    // Nothing happens before the header is probed, since the byte rate is still unknown.
    if (!source_ || !headerKnown_) return;
    // Non-finite or negative targets become 0, and the target is capped at a known duration. For
    // example, a data offset of 44, a byte rate of 16000 and a target of 2.5 give offset 40044.
    double target = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    int64_t offset;
    {
        std::lock_guard lock(mutex_);
        if (duration_ > 0) target = std::min(target, duration_);
        offset = dataOffset_ + static_cast<int64_t>(target * byteRate_);
        if (target == 0) offset = 0;  // from the very start, header included
        playedBase_ = target;
        // A running run restarts its clock at the seek, so time run before it is not added to the
        // new base.
        if (runStartedAt_) runStartedAt_ = clock().monotonic();
    }
    sourceEnded_ = false;
    sourceDrained_ = false;
    source_->seekToOffset(offset);
    // The pump paces from the position the source reports after the seek, not from the requested
    // offset.
    bytesRead_ = source_->position();
    // A player that stopped at the end starts buffering again after a seek if the user still wants
    // to play.
    if (state() == AudioPlayerState::stopped && wantsToPlay_) setState(AudioPlayerState::buffering);
    pump();
}

void AudioStreamPlayer::dispose() {
    // The timer stops at once on the calling thread; closing the source and the disposed state
    // wait for the player's thread.
    stopClockTimer();
    post([this] {
        if (source_) source_->close();
        source_.reset();
        setState(AudioPlayerState::disposed);
    });
}

// The RIFF header of a WAV file states where the samples start and how many bytes they take.
static std::optional<std::pair<int64_t, int64_t>> wavDataChunk(const std::vector<uint8_t>& bytes) {
    // Reads a little-endian 32-bit value; every call site is guarded so the four bytes lie inside
    // the buffer.
    auto le32 = [&](size_t at) {
        return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) |
               (uint32_t(bytes[at + 2]) << 16) | (uint32_t(bytes[at + 3]) << 24);
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    size_t at = 12;
    // Walks the chunks after the 12-byte RIFF header: each has a 4-byte id and a 4-byte size, and
    // odd sizes carry a pad byte. For example, "fmt " of size 16 at offset 12 puts the next chunk
    // at 36, and "data" there starts at 44.
    while (at + 8 <= bytes.size()) {
        uint32_t size = le32(at + 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
            return std::pair<int64_t, int64_t>(static_cast<int64_t>(at + 8), size);
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

bool AudioStreamPlayer::probeHeader() {
    static std::once_flag quiet;
    // FFmpeg's logging is silenced once per process.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // Only the probe bytes are readable, but the source's full length is passed for size and
    // end-relative seeks.
    ProbeInput input{&probe_, 0, source_ ? source_->length() : 0};
    const int ioSize = 4096;
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(ioSize));
    AVIOContext* io =
        avio_alloc_context(ioBuffer, ioSize, 0, &input, &probeRead, nullptr, &probeSeek);
    if (!io) {
        av_free(ioBuffer);
        return false;
    }
    io->seekable = 0;
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // With the custom-I/O flag, closing the input leaves the I/O context to this function, which
    // frees it and its buffer below.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    bool ok = avformat_open_input(&format, nullptr, nullptr, nullptr) == 0;
    if (ok) ok = avformat_find_stream_info(format, nullptr) >= 0;
    int64_t bitRate = 0;
    double duration = 0;
    if (ok) {
        int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        ok = stream >= 0;
        if (ok) {
            bitRate = format->streams[stream]->codecpar->bit_rate;
            // The stream's own bit rate is preferred, and the container-wide rate is the fallback.
            if (bitRate <= 0) bitRate = format->bit_rate;
            if (format->duration > 0)
                duration = static_cast<double>(format->duration) / AV_TIME_BASE;
        }
    }
    // A failed open frees the format context and nulls the pointer, hence the check.
    if (format) avformat_close_input(&format);
    if (io) {
        // Freed through io->buffer, the buffer the context holds at this point, rather than
        // through the local pointer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    if (!ok || bitRate <= 0) return false;
    std::lock_guard lock(mutex_);
    // Bits become bytes: 128000 bit/s gives 16000 bytes per second.
    byteRate_ = static_cast<double>(bitRate) / 8;
    int64_t length = source_ ? source_->length() : 0;
    // For WAV, the data chunk's start and size win over FFmpeg's duration. For example, a size of
    // 160000 at 16000 bytes/s gives 10 s.
    if (auto chunk = wavDataChunk(probe_)) {
        dataOffset_ = chunk->first;
        if (chunk->second > 0) duration = static_cast<double>(chunk->second) / byteRate_;
    }
    // Otherwise the whole file length over the byte rate serves as an estimate, header bytes
    // included.
    if (!(duration > 0) && length > 0) duration = static_cast<double>(length) / byteRate_;
    duration_ = duration;
    return true;
}

void AudioStreamPlayer::pump() {
    if (!source_) return;
    auto s = state();
    if (s == AudioPlayerState::error || s == AudioPlayerState::disposed ||
        s == AudioPlayerState::stopped)
        return;
    uint8_t buffer[16384];
    if (!headerKnown_) {
        while (probe_.size() < kHeaderProbeBytes) {
            int want = static_cast<int>(
                std::min<size_t>(sizeof buffer, kHeaderProbeBytes - probe_.size()));
            // The end flag is sampled before the read, so a zero read counts as drained only if
            // the end had been signalled before it began.
            bool ended = sourceEnded_;
            int n = source_->readIntoBuffer(buffer, want);
            if (n < 0) return sourceFailed();
            if (n == 0) {
                sourceDrained_ = ended;
                break;
            }
            probe_.insert(probe_.end(), buffer, buffer + n);
            bytesRead_ += n;
        }
        int64_t length = source_->length();
        // Probing proceeds on a full probe, or on less once the source is drained or its whole
        // known length is in.
        bool enough = probe_.size() >= kHeaderProbeBytes || sourceDrained_ ||
                      (length > 0 && static_cast<int64_t>(probe_.size()) >= length);
        if (!enough) return;
        if (!probeHeader()) {
            {
                std::lock_guard lock(mutex_);
                // The error state makes every later pump return at once.
                lastError_ = "无法识别的音频格式";
            }
            setState(AudioPlayerState::error);
            return;
        }
        headerKnown_ = true;
        // The probe bytes are already counted in bytesRead_, so pacing continues after them.
        probe_.clear();
    }
    double played;
    double allowedBytes;
    {
        std::lock_guard lock(mutex_);
        played = playedSecondsLocked();
        // For example, an offset of 44, 16000 B/s and 3 s played allow 44 + 16000 × 5 = 80044
        // bytes.
        allowedBytes = static_cast<double>(dataOffset_) + byteRate_ * (played + kBufferSeconds);
    }
    while (static_cast<double>(bytesRead_.load()) < allowedBytes) {
        int want = static_cast<int>(
            std::min<double>(sizeof buffer, allowedBytes - static_cast<double>(bytesRead_.load())));
        // A fractional remainder below one byte truncates to 0, which ends the loop.
        if (want <= 0) break;
        bool ended = sourceEnded_;
        int n = source_->readIntoBuffer(buffer, want);
        if (n < 0) return sourceFailed();
        if (n == 0) {
            sourceDrained_ = ended;
            break;
        }
        bytesRead_ += n;
    }
    int64_t length = source_->length();
    // The end is where the bytes run out, not where the source says it ended: on a real
    // network its end often comes while the last bytes still wait to be read.
    bool allRead = sourceDrained_ || (length > 0 && bytesRead_.load() >= length);
    std::lock_guard lock(mutex_);
    if (allRead && !(duration_ > 0) && byteRate_ > 0) {
        // A stream that never said its length: its duration is what it brought.
        duration_ =
            static_cast<double>(std::max<int64_t>(0, bytesRead_.load() - dataOffset_)) / byteRate_;
    }
    // Bytes that must be in to cover the time already played.
    double needed = static_cast<double>(dataOffset_) + byteRate_ * played;
    // Finishing needs both the time played and every byte read; the tolerance absorbs
    // floating-point rounding.
    if (duration_ > 0 && played >= duration_ - 1e-9 && allRead) {
        playedBase_ = duration_;
        runStartedAt_.reset();
        setState(AudioPlayerState::stopped);
        return;
    }
    if (!wantsToPlay_) {
        if (state() != AudioPlayerState::paused) setState(AudioPlayerState::paused);
        return;
    }
    // Starved means less than one byte beyond what played time needs while more remains; starving
    // ends the run and freezes time, and having enough with no run starts one.
    bool starved = static_cast<double>(bytesRead_.load()) < needed + 1 && !allRead;
    if (starved && runStartedAt_) {
        playedBase_ = played;
        runStartedAt_.reset();
        setState(AudioPlayerState::buffering);
    } else if (!starved && !runStartedAt_) {
        runStartedAt_ = clock().monotonic();
        setState(AudioPlayerState::playing);
    }
}

void AudioStreamPlayer::sourceFailed() {
    {
        std::lock_guard lock(mutex_);
        lastError_ = "音频数据源出错";
        // Played time freezes at the failure, and the error state stops further pumping.
        playedBase_ = playedSecondsLocked();
        runStartedAt_.reset();
    }
    setState(AudioPlayerState::error);
}

void AudioStreamPlayer::sourceEnded() {
    // The flag is set before pumping, so a zero read in this pump already counts as drained.
    sourceEnded_ = true;
    pump();
}

}  // namespace kit
