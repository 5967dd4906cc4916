#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "kit/media/Mp4FragmentScanner.h"
#include "kit/media/Mp4Reader.h"
#include "kit/media/VideoDecoder.h"

namespace jvfuzz {

namespace {

// The box reader over the bytes, as a stream hands them over: only what was asked for so far is
// there, so every range it needs is asked for first.
void readBoxes(std::string_view movie) {
    uint64_t have = 0;  // bytes [0, have) are there
    for (int round = 0; round < 64; ++round) {
        auto outcome = kit::Mp4Reader::parse(
            movie.size(), [&](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
                if (offset > movie.size() || length > movie.size() - offset) std::abort();
                if (offset + length > have) return std::nullopt;
                return movie.substr(offset, length);
            });
        if (auto* need = std::get_if<kit::Mp4Reader::NeedBytes>(&outcome)) {
            // It never asks beyond the file, nor for what it already has.
            if (need->offset + need->length > movie.size() || need->length == 0) std::abort();
            if (need->offset + need->length <= have) std::abort();
            have = need->offset + need->length;
            continue;
        }
        if (auto* summary = std::get_if<kit::Mp4Summary>(&outcome)) {
            if (!std::isfinite(summary->duration) || summary->movieBoxEnd > movie.size())
                std::abort();
        }
        return;
    }
}

// The whole-movie proof over the bytes, and the walk of a fragmented movie's fragments as a
// stream hands them over in pieces: both stay inside the bytes, and the duration stays finite.
void readFragments(std::string_view movie) {
    auto read = [&](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
        if (offset > movie.size() || length > movie.size() - offset) std::abort();
        return movie.substr(offset, length);
    };
    (void)kit::Mp4Reader::spansWholeMovie(movie.size(), read);
    auto outcome = kit::Mp4Reader::parse(movie.size(), read);
    auto* summary = std::get_if<kit::Mp4Summary>(&outcome);
    if (!summary || summary->durationIsWhole) return;
    kit::Mp4FragmentScanner walk(*summary, movie.size());
    constexpr size_t kPiece = 997;
    for (size_t at = 0; at < movie.size(); at += kPiece)
        walk.add(at, movie.substr(at, kPiece));
    if (!std::isfinite(walk.duration()) || walk.position() > movie.size()) std::abort();
    if (!walk.reachedEnd() && !walk.stopped()) std::abort();  // every byte came: it got somewhere
}

// The decoder fed the bytes as a streamed movie: whatever they hold, it hands over frames of
// the size asked for, or ends, or fails; it never hangs or crashes.
void decode(std::string_view movie) {
    constexpr int kWidth = 32, kHeight = 24, kMostFrames = 12;
    std::mutex mutex;
    std::condition_variable changed;
    bool news = false, failed = false;
    auto tell = [&](bool failure) {
        std::lock_guard lock(mutex);
        news = true;
        failed = failed || failure;
        changed.notify_all();
    };
    kit::VideoDecoder::Callbacks callbacks;
    callbacks.framesReady = [&] { tell(false); };
    callbacks.failed = [&](kit::Error) { tell(true); };
    kit::VideoDecoder decoder({{}, static_cast<int64_t>(movie.size())}, std::move(callbacks), 0,
                              kWidth, kHeight);
    decoder.addBytes(0, movie);
    for (int frames = 0; frames < kMostFrames;) {
        {
            std::unique_lock lock(mutex);
            // A movie can end without a frame to hand over; the wait is then cut short.
            changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return news; });
            news = false;
            if (failed) return;
        }
        bool any = false;
        while (auto frame = decoder.take(INFINITY)) {
            any = true;
            ++frames;
            if (!frame->image || frame->image->pixelWidth() != kWidth ||
                frame->image->pixelHeight() != kHeight)
                std::abort();
        }
        if (!any && decoder.reachedEnd()) return;
    }
}

}  // namespace

int movie(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readBoxes(bytes);
    readFragments(bytes);
    decode(bytes);
    return 0;
}

}  // namespace jvfuzz
