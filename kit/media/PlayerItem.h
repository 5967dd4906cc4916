#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Error.h"
#include "kit/media/MediaTime.h"
#include "kit/media/UrlAsset.h"

namespace kit {

class Player;

// What a player plays: an asset and the playback position in it. It becomes ready once the
// asset's header is read, keeps asking its asset for the bytes ahead of the play position, and
// reports what has arrived as loaded time ranges (bytes map onto time in proportion, the way a
// movie with interleaved tracks fills). Main thread only.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    // Posted on the default centre with the item as sender when playback reaches its end.
    static constexpr const char* didPlayToEndTimeNotification =
        "PlayerItemDidPlayToEndTimeNotification";
    enum class Status { unknown, readyToPlay, failed };
    // How far ahead of the play position bytes are asked for, and in what pieces.
    static constexpr int64_t kChunkBytes = 1 << 20;
    static constexpr double kLookAheadSeconds = 10;

    static std::shared_ptr<PlayerItem> create(std::shared_ptr<UrlAsset> asset);
    ~PlayerItem();

    const std::shared_ptr<UrlAsset>& asset() const { return asset_; }
    Status status() const { return status_; }
    const std::optional<Error>& error() const { return error_; }
    MediaSeconds currentTime() const { return currentTime_; }
    MediaSeconds duration() const;  // NaN until ready
    std::vector<MediaTimeRange> loadedTimeRanges() const;

    // How far playback may go with the bytes that have arrived.
    MediaSeconds playableEnd() const;

    // Fails the item for good (a read it depends on cannot be answered): status failed, the
    // error kept, and the attached player hears of it.
    void failWithError(Error error);

    // For the player.
    void attach(const std::shared_ptr<Player>& player);
    void setCurrentTime(MediaSeconds time);  // also moves the reading to the new place
    void detach();

private:
    explicit PlayerItem(std::shared_ptr<UrlAsset> asset) : asset_(std::move(asset)) {}
    void assetLoaded();
    void readAhead();
    void received(int64_t offset, int64_t length);
    int64_t byteAt(MediaSeconds time) const;
    MediaSeconds timeAt(int64_t byte) const;
    std::pair<int64_t, int64_t> loadedBytesAround(int64_t byte) const;

    std::shared_ptr<UrlAsset> asset_;
    std::weak_ptr<Player> player_;
    Status status_ = Status::unknown;
    std::optional<Error> error_;
    MediaSeconds currentTime_ = 0;
    std::map<int64_t, int64_t> loaded_;  // received byte intervals: start -> end, merged
    std::shared_ptr<AssetResourceLoadingRequest> reading_;
    bool started_ = false;
    bool readFailed_ = false;
};

}  // namespace kit
