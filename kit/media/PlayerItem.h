#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Error.h"
#include "kit/media/MediaTime.h"
#include "kit/media/Mp4FragmentScanner.h"
#include "kit/media/UrlAsset.h"
#include "kit/media/VideoDecoder.h"

namespace kit {

class Player;

// What a player plays: an asset and the playback position in it. It becomes ready once the
// asset's header is read, keeps asking its asset for the bytes ahead of the play position, and
// reports what has arrived as loaded time ranges (bytes map onto time in proportion, the way a
// movie with interleaved tracks fills).
//
// While a layer shows its player, the item decodes its video track (VideoDecoder) from the same
// bytes the asset reads, and holds the frame due at its current time. Where the bytes of the
// next frame have not come, playback cannot go past the newest decoded frame and the item is not
// likely to keep up.
//
// A fragmented movie whose header gives no fragment duration is as long as the fragments read
// so far: the item reads them from the bytes as they come, its duration grows with them, and
// playback ends only once every box to the end of the file has been read. Main thread only.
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
    // Whether duration() is the whole movie's, not only what its fragments read so far reach.
    bool isDurationWhole() const;
    std::vector<MediaTimeRange> loadedTimeRanges() const;

    // How far playback may go with the bytes that have arrived and the frames decoded.
    MediaSeconds playableEnd() const;
    // Whether playback can go on from here now (the platform's "likely to keep up").
    bool isPlaybackLikelyToKeepUp() const;

    // The frame due at the current time, once one has been decoded; kept through a pause, a
    // seek in progress and the end.
    const std::optional<VideoFrame>& currentVideoFrame() const { return frame_; }
    // The decoding, while a layer shows this item: nullopt stops it (its worker at once).
    struct VideoOutput {
        Size pixels;           // the layer's bounds in pixels
        bool fill = false;     // aspect fill, else aspect fit
        bool stretch = false;  // the bounds exactly, whatever the aspect
        bool operator==(const VideoOutput&) const = default;
    };
    void setVideoOutput(std::optional<VideoOutput> output);
    bool isDecoding() const { return decoder_ != nullptr; }
    const VideoDecoder* decoder() const { return decoder_.get(); }

    // Fails the item for good (a read it depends on cannot be answered, or its video cannot be
    // decoded): status failed, the error kept, the decoding stopped, the attached player told (it
    // stops, and so does its view).
    void failWithError(Error error);

    // For the player.
    void attach(const std::shared_ptr<Player>& player);
    void setCurrentTime(MediaSeconds time);  // also moves the reading to the new place
    void seekTo(MediaSeconds time);          // a jump: the picture starts again there
    void detach();

private:
    explicit PlayerItem(std::shared_ptr<UrlAsset> asset) : asset_(std::move(asset)) {}
    void assetLoaded();
    void readAhead();
    void received(int64_t offset, std::string_view bytes);
    void readFrom(int64_t offset);
    void startDecoding();
    std::optional<std::pair<int, int>> outputPixels() const;
    void decoderNeeds(int64_t offset);
    void presentFrame();
    // The time the bytes of the whole file span, for mapping one onto the other: the duration,
    // or while the fragments are still being read, what they reach stretched over the file.
    MediaSeconds spannedTime() const;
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
    std::optional<VideoOutput> output_;
    std::unique_ptr<VideoDecoder> decoder_;
    uint64_t decoderSerial_ = 0;
    std::optional<VideoFrame> frame_;
    std::optional<Mp4FragmentScanner> fragments_;
};

}  // namespace kit
