#include "kit/media/PlayerItem.h"

#include <algorithm>
#include <cmath>

#include "kit/media/Player.h"

namespace kit {

std::shared_ptr<PlayerItem> PlayerItem::create(std::shared_ptr<UrlAsset> asset) {
    auto item = std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
    item->asset_->load([weak = std::weak_ptr<PlayerItem>(item)] {
        if (auto self = weak.lock()) self->assetLoaded();
    });
    return item;
}

PlayerItem::~PlayerItem() {
    if (reading_) asset_->cancel(reading_);
}

MediaSeconds PlayerItem::duration() const {
    return status_ == Status::readyToPlay ? asset_->duration() : kUnknownTime;
}

void PlayerItem::attach(const std::shared_ptr<Player>& player) {
    player_ = player;
    started_ = true;
    readAhead();
}

void PlayerItem::detach() {
    player_.reset();
    if (reading_) asset_->cancel(reading_);
    reading_.reset();
}

void PlayerItem::failWithError(Error error) {
    status_ = Status::failed;
    error_ = std::move(error);
    if (auto player = player_.lock()) player->itemChanged();
}

void PlayerItem::assetLoaded() {
    if (asset_->status() == UrlAsset::Status::failed) {
        status_ = Status::failed;
        error_ = asset_->error();
    } else {
        status_ = Status::readyToPlay;
        if (asset_->isLocalFile()) loaded_[0] = asset_->contentLength();
        readAhead();
    }
    if (auto player = player_.lock()) player->itemChanged();
}

int64_t PlayerItem::byteAt(MediaSeconds time) const {
    double d = asset_->duration();
    int64_t length = asset_->contentLength();
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(time)) return 0;
    double at = std::clamp(time / d, 0.0, 1.0) * static_cast<double>(length);
    return std::min<int64_t>(length, static_cast<int64_t>(at));
}

MediaSeconds PlayerItem::timeAt(int64_t byte) const {
    int64_t length = asset_->contentLength();
    if (length <= 0) return 0;
    return static_cast<double>(byte) / static_cast<double>(length) * asset_->duration();
}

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
    if (start == end) {
        start = loaded_.begin()->first;
        end = loaded_.begin()->second;
    }
    MediaSeconds from = timeAt(start);
    MediaSeconds to = end >= asset_->contentLength() ? asset_->duration() : timeAt(end);
    return {MediaTimeRange{from, to - from}};
}

MediaSeconds PlayerItem::playableEnd() const {
    if (status_ != Status::readyToPlay) return currentTime_;
    auto [start, end] = loadedBytesAround(byteAt(currentTime_));
    (void)start;
    if (end >= asset_->contentLength()) return asset_->duration();
    return std::max(currentTime_, timeAt(end));
}

void PlayerItem::setCurrentTime(MediaSeconds time) {
    currentTime_ = time;
    if (reading_) {
        // A jump away from what is being read starts the reading again at the new place.
        auto [start, end] = loadedBytesAround(byteAt(time));
        (void)start;
        if (reading_->dataRequest().currentOffset() != end) {
            asset_->cancel(reading_);
            reading_.reset();
            readFailed_ = false;
        }
    } else if (readFailed_) {
        auto [start, end] = loadedBytesAround(byteAt(time));
        if (start == end) readFailed_ = false;
    }
    readAhead();
}

void PlayerItem::readAhead() {
    if (!started_ || status_ != Status::readyToPlay || reading_ || readFailed_) return;
    int64_t length = asset_->contentLength();
    int64_t position = byteAt(currentTime_);
    auto [start, end] = loadedBytesAround(position);
    (void)start;
    if (end >= length) return;
    int64_t target = std::max(byteAt(currentTime_ + kLookAheadSeconds),
                              std::min(length, position + kChunkBytes));
    if (end >= target) return;
    int64_t count = std::min<int64_t>(kChunkBytes, length - end);
    auto weak = weak_from_this();
    reading_ = asset_->requestBytes(
        end, count,
        [weak](int64_t offset, std::string_view bytes) {
            if (auto self = weak.lock()) self->received(offset, static_cast<int64_t>(bytes.size()));
        },
        [weak](std::optional<Error> error) {
            auto self = weak.lock();
            if (!self) return;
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

void PlayerItem::received(int64_t offset, int64_t length) {
    if (length <= 0) return;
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
    while (it != loaded_.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = loaded_.erase(it);
    }
    loaded_[start] = end;
    if (auto player = player_.lock()) player->itemChanged();
}

}  // namespace kit
