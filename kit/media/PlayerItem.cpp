/*
 * Plays one asset for a Player by way of the kit run loop. Once the asset has loaded and attach()
 * has run, the item reads the file in chunks, one request at a time. It keeps the bytes that have
 * arrived in `loaded_` as merged [start, end) ranges and passes them on to the video decoder and
 * to the fragment walker. Times and bytes map to each other in proportion across the file (byteAt,
 * timeAt), scaled by spannedTime while a fragmented movie's length is still unknown. Worker
 * callbacks come back through main-loop posts that hold weak pointers, and the Player hears of
 * changes through itemChanged and videoFrameChanged.
 */
#include "kit/media/PlayerItem.h"

#include <algorithm>
#include <cmath>

#include "kit/media/Player.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

// The load callback holds only a weak pointer, so an item released before loading finishes never
// runs assetLoaded.
std::shared_ptr<PlayerItem> PlayerItem::create(std::shared_ptr<UrlAsset> asset) {
    auto item = std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
    item->asset_->load([weak = std::weak_ptr<PlayerItem>(item)] {
        if (auto self = weak.lock()) self->assetLoaded();
    });
    return item;
}

PlayerItem::~PlayerItem() {
    decoder_.reset();
    if (reading_) asset_->cancel(reading_);
}

MediaSeconds PlayerItem::duration() const {
    if (status_ != Status::readyToPlay) return kUnknownTime;
    // While fragments are still being walked, the duration is the larger of the asset's figure and
    // what the walked fragments reach, so it can grow as bytes arrive.
    if (fragments_) return std::max(asset_->duration(), fragments_->duration());
    return asset_->duration();
}

bool PlayerItem::isDurationWhole() const {
    // A walk stopped by a box it cannot read gets no further: what it read is all there is.
    return status_ == Status::readyToPlay &&
           (!fragments_ || fragments_->reachedEnd() || fragments_->stopped());
}

// Estimates the whole length of a half-walked fragmented movie by scaling the duration from the
// bytes walked past the movie box to all the bytes after it. For example, a movie box ending at
// 1000, a walk at 11000, a file of 41000 bytes and d = 10 s give 10 × 40000 / 10000 = 40 s.
MediaSeconds PlayerItem::spannedTime() const {
    const double d = duration();
    if (!fragments_ || isDurationWhole()) return d;
    const auto start = static_cast<double>(asset_->summary()->movieBoxEnd);
    const double walked = static_cast<double>(fragments_->position()) - start;
    const double rest = static_cast<double>(asset_->contentLength()) - start;
    // With no positive duration, no bytes walked, or a walk that has covered the rest, there is
    // nothing to scale, and the duration stands.
    if (!(d > 0) || !(walked > 0) || !(rest > walked)) return d;
    return d * rest / walked;
}

void PlayerItem::attach(const std::shared_ptr<Player>& player) {
    player_ = player;
    // readAhead does nothing until started_ is set, so no bytes are read before a player attaches.
    started_ = true;
    readAhead();
}

void PlayerItem::detach() {
    player_.reset();
    output_.reset();
    decoder_.reset();
    if (reading_) asset_->cancel(reading_);
    reading_.reset();
}

void PlayerItem::failWithError(Error error) {
    // The last frame the worker managed is shown and then held.
    presentFrame();
    status_ = Status::failed;
    error_ = std::move(error);
    decoder_.reset();
    if (auto player = player_.lock()) player->itemChanged();
}

void PlayerItem::setVideoOutput(std::optional<VideoOutput> output) {
    // A repeated output still goes on to startDecoding while no decoder runs, so it can start one
    // once the item becomes ready.
    if (output == output_ && (decoder_ || !output)) return;
    output_ = output;
    if (!output_) {
        decoder_.reset();  // nothing shows it: the worker stops at once
        return;
    }
    // Another size (a layer growing under a drag): frames from now on are converted to it.
    if (decoder_) {
        if (auto size = outputPixels()) decoder_->setOutputSize(size->first, size->second);
        return;
    }
    startDecoding();
}

// Example: a 1920×1080 track with one quarter turn is 1080×1920 upright. A 540×960 layer at
// aspect-fit gives sx = sy = 0.5, so 540×960, which is swapped back to 960×540 in the track's own
// orientation.
std::optional<std::pair<int, int>> PlayerItem::outputPixels() const {
    auto tracks = asset_->videoTracks();
    if (tracks.empty() || !output_) return std::nullopt;
    // Converted at the size the layer shows the picture, never above the movie's own.
    const Size natural = tracks.front().naturalSize;
    const bool turned = tracks.front().quarterTurns() % 2 == 1;
    const double uw = turned ? natural.height : natural.width;
    const double uh = turned ? natural.width : natural.height;
    if (!(uw > 0) || !(uh > 0)) return std::nullopt;
    double sx = output_->pixels.width / uw, sy = output_->pixels.height / uh;
    // Fill takes the larger scale so the picture covers the layer, fit takes the smaller, and
    // stretch keeps each axis on its own.
    if (!output_->stretch) sx = sy = output_->fill ? std::max(sx, sy) : std::min(sx, sy);
    // Capped at 1, so frames are never converted above the movie's natural size.
    sx = std::min(sx, 1.0);
    sy = std::min(sy, 1.0);
    int outW = std::max(1, static_cast<int>(std::lround(uw * sx)));
    int outH = std::max(1, static_cast<int>(std::lround(uh * sy)));
    if (turned) std::swap(outW, outH);
    return std::pair{outW, outH};
}

void PlayerItem::startDecoding() {
    if (decoder_ || !output_ || player_.expired() || status_ != Status::readyToPlay) return;
    const auto size = outputPixels();
    if (!size) return;
    const auto [outW, outH] = *size;

    VideoDecoder::Source source;
    if (asset_->isLocalFile())
        source.file = asset_->url().path();
    else
        source.length = asset_->contentLength();
    source.fragmented = asset_->summary() && asset_->summary()->fragmented;
    auto weak = weak_from_this();
    // Each decoder gets a new serial. needBytes and failed posts from a decoder that has since
    // been replaced no longer match decoderSerial_ and are dropped.
    const uint64_t serial = ++decoderSerial_;
    // Merges bursts of framesReady from the worker into a single pending main-loop post. The flag
    // clears before presentFrame, so a signal that arrives during it posts again.
    auto posted = std::make_shared<std::atomic<bool>>(false);
    VideoDecoder::Callbacks callbacks;
    callbacks.framesReady = [weak, posted] {
        if (posted->exchange(true)) return;
        RunLoop::main().post([weak, posted] {
            posted->store(false);
            if (auto self = weak.lock()) self->presentFrame();
        });
    };
    callbacks.needBytes = [weak, serial](int64_t offset) {
        RunLoop::main().post([weak, serial, offset] {
            auto self = weak.lock();
            if (self && self->decoderSerial_ == serial) self->decoderNeeds(offset);
        });
    };
    callbacks.failed = [weak, serial](Error error) {
        RunLoop::main().post([weak, serial, error] {
            auto self = weak.lock();
            // A failure that arrives after the decoder was dropped (output removed, item detached)
            // is ignored.
            if (self && self->decoder_ && self->decoderSerial_ == serial)
                self->failWithError(error);
        });
    };
    decoder_ =
        std::make_unique<VideoDecoder>(source, std::move(callbacks), currentTime_, outW, outH);
}

// If the running request will reach the offset, somewhere between its current position and its
// requested end, it is left alone. Otherwise it is cancelled and reading restarts at the offset.
// An explicit need also clears readFailed_.
void PlayerItem::decoderNeeds(int64_t offset) {
    if (!decoder_ || offset >= asset_->contentLength()) return;
    if (reading_) {
        auto& data = reading_->dataRequest();
        // The running request gets there by itself.
        if (data.currentOffset() <= offset &&
            offset < data.requestedOffset() + data.requestedLength())
            return;
        asset_->cancel(reading_);
        reading_.reset();
    }
    readFailed_ = false;
    readFrom(offset);
}

void PlayerItem::presentFrame() {
    if (!decoder_) return;
    // take() answers only when there is a frame for the current time, and the player hears only of
    // new frames.
    if (auto frame = decoder_->take(currentTime_)) {
        frame_ = std::move(frame);
        if (auto player = player_.lock()) player->videoFrameChanged();
    }
}

bool PlayerItem::isPlaybackLikelyToKeepUp() const {
    if (status_ != Status::readyToPlay) return false;
    const double d = duration();
    // Standing at the end of a whole duration counts as keeping up, even though nothing is left to
    // load.
    if (std::isfinite(d) && currentTime_ >= d - 1e-9 && isDurationWhole()) return true;
    return playableEnd() > currentTime_ + 1e-9;
}

void PlayerItem::assetLoaded() {
    if (asset_->status() == UrlAsset::Status::failed) {
        status_ = Status::failed;
        error_ = asset_->error();
    } else {
        status_ = Status::readyToPlay;
        // A local file counts as loaded in full, as the single range [0, length).
        if (asset_->isLocalFile()) loaded_[0] = asset_->contentLength();
        const auto& summary = asset_->summary();
        // The fragment walker exists only while the summary says the duration is not yet whole.
        if (summary && !summary->durationIsWhole)
            fragments_.emplace(*summary, static_cast<uint64_t>(asset_->contentLength()));
        readAhead();
        startDecoding();
    }
    if (auto player = player_.lock()) player->itemChanged();
}

// Linear byte position of a time. With spannedTime 40 s and 41000 bytes, 10 s maps to byte 10250.
// Unknown or non-positive spans map to 0.
int64_t PlayerItem::byteAt(MediaSeconds time) const {
    double d = spannedTime();
    int64_t length = asset_->contentLength();
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(time)) return 0;
    double at = std::clamp(time / d, 0.0, 1.0) * static_cast<double>(length);
    return std::min<int64_t>(length, static_cast<int64_t>(at));
}

// Inverse of byteAt, capped at the duration.
MediaSeconds PlayerItem::timeAt(int64_t byte) const {
    int64_t length = asset_->contentLength();
    if (length <= 0) return 0;
    return std::min(duration(),
                    static_cast<double>(byte) / static_cast<double>(length) * spannedTime());
}

// upper_bound finds the first range starting after the byte, and the one before it is the only
// candidate. A range that ends exactly at the byte counts as containing it. With no containing
// range the answer is the empty {byte, byte}.
std::pair<int64_t, int64_t> PlayerItem::loadedBytesAround(int64_t byte) const {
    auto it = loaded_.upper_bound(byte);
    if (it == loaded_.begin()) return {byte, byte};
    --it;
    if (it->second < byte) return {byte, byte};
    return {it->first, it->second};
}

std::vector<MediaTimeRange> PlayerItem::loadedTimeRanges() const {
    if (status_ != Status::readyToPlay || loaded_.empty()) return {};
    auto [start, end] = loadedBytesAround(byteAt(currentTime_));
    // When the current position lies in no loaded range, the first loaded range is reported
    // instead.
    if (start == end) {
        start = loaded_.begin()->first;
        end = loaded_.begin()->second;
    }
    MediaSeconds from = timeAt(start);
    // A range that reaches the file's end runs to the duration itself rather than to an estimated
    // time.
    MediaSeconds to = end >= asset_->contentLength() ? duration() : timeAt(end);
    return {MediaTimeRange{from, to - from}};
}

MediaSeconds PlayerItem::playableEnd() const {
    if (status_ != Status::readyToPlay) return currentTime_;
    auto [start, end] = loadedBytesAround(byteAt(currentTime_));
    (void)start;
    MediaSeconds playable =
        end >= asset_->contentLength() ? duration() : std::max(currentTime_, timeAt(end));
    // The picture cannot go past a frame whose bytes have not come.
    if (decoder_ && decoder_->isWaitingForBytes())
        playable = std::min(playable, std::max(currentTime_, decoder_->decodedUpTo()));
    return playable;
}

void PlayerItem::seekTo(MediaSeconds time) {
    if (decoder_) decoder_->seek(time);
    if (reading_) {
        // A jump away from what is being read starts the reading again at the new place.
        auto [start, end] = loadedBytesAround(byteAt(time));
        (void)start;
        // A request still reading exactly where the loaded range around the new time ends is kept,
        // because it continues that range.
        if (reading_->dataRequest().currentOffset() != end) {
            asset_->cancel(reading_);
            reading_.reset();
            readFailed_ = false;
        }
    } else if (readFailed_) {
        auto [start, end] = loadedBytesAround(byteAt(time));
        // After a failed read, a seek into unloaded bytes clears the flag so reading resumes,
        // while a seek within loaded bytes leaves reading stopped.
        if (start == end) readFailed_ = false;
    }
    setCurrentTime(time);
}

void PlayerItem::setCurrentTime(MediaSeconds time) {
    currentTime_ = time;
    if (decoder_) {
        decoder_->setPlaybackTime(time);
        presentFrame();
    }
    readAhead();
}

// Starts at most one request, from the end of the loaded range around the current byte. The target
// is the larger of the byte kLookAheadSeconds ahead and one chunk past the current position.
void PlayerItem::readAhead() {
    if (!started_ || status_ != Status::readyToPlay || reading_ || readFailed_) return;
    int64_t length = asset_->contentLength();
    int64_t position = byteAt(currentTime_);
    auto [start, end] = loadedBytesAround(position);
    (void)start;
    if (end >= length) return;
    int64_t target = std::max(byteAt(currentTime_ + kLookAheadSeconds),
                              std::min(length, position + kChunkBytes));
    // Until the fragments have been read to the end, how far the movie goes is not known:
    // the reading keeps ahead of where they have been read.
    if (fragments_ && !isDurationWhole())
        target = std::max<int64_t>(
            target,
            std::min<int64_t>(length, static_cast<int64_t>(fragments_->position()) + kChunkBytes));
    if (end >= target) return;
    readFrom(end);
}

void PlayerItem::readFrom(int64_t offset) {
    // At most one chunk, and never past the content length.
    int64_t count = std::min<int64_t>(kChunkBytes, asset_->contentLength() - offset);
    if (count <= 0) return;
    auto weak = weak_from_this();
    reading_ = asset_->requestBytes(
        offset, count,
        [weak](int64_t at, std::string_view bytes) {
            if (auto self = weak.lock()) self->received(at, bytes);
        },
        [weak](std::optional<Error> error) {
            auto self = weak.lock();
            if (!self) return;
            // reading_ is cleared before readAhead runs, since readAhead refuses to start while a
            // request is held.
            auto request = std::move(self->reading_);
            self->reading_.reset();
            if (error) {
                // Reading stops here; a jump elsewhere tries again.
                self->readFailed_ = true;
                return;
            }
            if (request && self->asset_->isLocalFile()) return;
            self->readAhead();
        });
}

// Bytes reach the decoder and the walker before `loaded_` is merged. For example, ranges {0:100,
// 150:200} plus bytes 100–150 become {0:200}, because touching ranges join as well as overlapping
// ones.
void PlayerItem::received(int64_t offset, std::string_view bytes) {
    const auto length = static_cast<int64_t>(bytes.size());
    if (length <= 0) return;
    if (decoder_) decoder_->addBytes(offset, bytes);
    if (fragments_) fragments_->add(static_cast<uint64_t>(offset), bytes);
    int64_t start = offset, end = offset + length;
    auto it = loaded_.upper_bound(start);
    if (it != loaded_.begin()) {
        auto prev = std::prev(it);
        if (prev->second >= start) {
            start = prev->first;
            end = std::max(end, prev->second);
            it = loaded_.erase(prev);
        }
    }
    // Every later range that starts at or before the new end is absorbed, and the end grows to
    // cover it.
    while (it != loaded_.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = loaded_.erase(it);
    }
    loaded_[start] = end;
    // The player re-checks the playable end and its heartbeat on each arrival.
    if (auto player = player_.lock()) player->itemChanged();
}

}  // namespace kit
