#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/media/MediaTime.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PlayerLayer.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

// Plays one item at a time on the kit clock: while the rate is 1 and the item is ready, its
// current time moves with the clock, held back where the loaded bytes end or the picture waits
// for the bytes of its next frame. While one of its layers is displayed, the item decodes its
// video and the layers show the frame due. At the end of the item (its whole duration) the rate
// falls to 0 and the item's end notice is posted. Main thread only.
class Player : public std::enable_shared_from_this<Player> {
public:
    using TimeObserver = std::function<void(MediaSeconds time)>;
    using ObserverId = uint64_t;
    static constexpr Duration kHeartbeat = std::chrono::milliseconds(100);

    static std::shared_ptr<Player> create(std::shared_ptr<PlayerItem> item);
    ~Player();

    const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
    // The rate is left as it is, so a playing player goes on with the new item.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    double rate() const { return rate_; }
    void play();
    void pause();
    void seekTo(MediaSeconds time);

    // Called every `interval` of playback time, and whenever playback starts, stops or jumps.
    ObserverId addPeriodicTimeObserver(MediaSeconds interval, TimeObserver observer);
    void removeTimeObserver(ObserverId id);
    size_t timeObserverCount() const { return observers_.size(); }

    // For the item: its status or loaded ranges changed.
    void itemChanged();
    // For the item: it shows another frame.
    void videoFrameChanged();

    // For the layers that show this player.
    void addLayer(PlayerLayer* layer);
    void removeLayer(PlayerLayer* layer);
    void layersChanged();  // one was displayed or hidden, or changed its size

private:
    Player() = default;
    void setRate(double rate);
    void heartbeat();
    void notifyObservers();
    void notifyObserversNow();
    struct Observer {
        MediaSeconds interval;
        TimeObserver block;
        double lastBucket;
    };
    // Calls each observer for which due() answers true (due may update it).
    void forEachObserver(const std::function<bool(Observer&)>& due, MediaSeconds time);
    void updateHeartbeat();
    std::optional<PlayerItem::VideoOutput> wantedOutput() const;
    void showItemFrame(PlayerLayer& layer) const;

    std::shared_ptr<PlayerItem> item_;
    double rate_ = 0;
    MonotonicTime lastTick_{};
    TimerId heartbeat_ = 0;
    bool notifyPosted_ = false;
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserver_ = 1;
    std::vector<PlayerLayer*> layers_;
};

}  // namespace kit
