#include "kit/media/Player.h"

#include <algorithm>
#include <cmath>

#include "kit/runtime/Clock.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Screen.h"

namespace kit {

std::shared_ptr<Player> Player::create(std::shared_ptr<PlayerItem> item) {
    auto player = std::shared_ptr<Player>(new Player());
    player->replaceCurrentItem(std::move(item));
    return player;
}

Player::~Player() {
    if (heartbeat_) RunLoop::main().cancel(heartbeat_);
    if (item_) item_->detach();
}

void Player::addLayer(PlayerLayer* layer) {
    layers_.push_back(layer);
    showItemFrame(*layer);
    layersChanged();
}

void Player::removeLayer(PlayerLayer* layer) {
    std::erase(layers_, layer);
    layersChanged();
}

std::optional<PlayerItem::VideoOutput> Player::wantedOutput() const {
    // The largest displayed layer decides the size frames are converted to.
    std::optional<PlayerItem::VideoOutput> wanted;
    const double scale = Screen::main().scale();
    for (const PlayerLayer* layer : layers_) {
        if (!layer->isDisplayed()) continue;
        const Size size = layer->bounds().size;
        PlayerItem::VideoOutput output{{size.width * scale, size.height * scale},
                                       layer->videoGravity() == VideoGravity::resizeAspectFill,
                                       layer->videoGravity() == VideoGravity::resize};
        if (!wanted || output.pixels.width * output.pixels.height >
                           wanted->pixels.width * wanted->pixels.height)
            wanted = output;
    }
    return wanted;
}

void Player::layersChanged() {
    if (item_) item_->setVideoOutput(wantedOutput());
}

void Player::showItemFrame(PlayerLayer& layer) const {
    if (!item_ || !item_->currentVideoFrame()) return;
    const auto& frame = *item_->currentVideoFrame();
    auto tracks = item_->asset()->videoTracks();
    const int turns = tracks.empty() ? 0 : tracks.front().quarterTurns();
    layer.showFrame(frame.image, frame.time, turns);
}

void Player::videoFrameChanged() {
    for (PlayerLayer* layer : layers_)
        showItemFrame(*layer);
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    if (item_ == item) return;
    if (item_) item_->detach();
    item_ = std::move(item);
    if (item_) item_->attach(shared_from_this());
    if (item_) item_->setVideoOutput(wantedOutput());
    lastTick_ = clock().monotonic();
    updateHeartbeat();
    if (rate_ > 0) notifyObservers();  // a jump in what is playing
}

void Player::play() {
    setRate(1);
}

void Player::pause() {
    setRate(0);
}

void Player::setRate(double rate) {
    if (rate_ == rate) return;
    rate_ = rate;
    lastTick_ = clock().monotonic();
    updateHeartbeat();
    notifyObservers();
}

void Player::seekTo(MediaSeconds time) {
    if (!item_) return;
    double d = item_->duration();
    if (!std::isfinite(time) || time < 0) time = 0;
    if (std::isfinite(d) && time > d) time = d;
    item_->seekTo(time);
    lastTick_ = clock().monotonic();
    // Observers hear a jump while playing; a paused player reports its new time when it
    // starts again.
    if (rate_ > 0) notifyObservers();
}

Player::ObserverId Player::addPeriodicTimeObserver(MediaSeconds interval, TimeObserver observer) {
    ObserverId id = nextObserver_++;
    double now = item_ ? item_->currentTime() : 0;
    observers_[id] = Observer{interval > 0 ? interval : 1, std::move(observer),
                              std::floor(now / (interval > 0 ? interval : 1))};
    return id;
}

void Player::removeTimeObserver(ObserverId id) {
    observers_.erase(id);
}

void Player::itemChanged() {
    if (!item_) return;
    if (item_->status() == PlayerItem::Status::failed && rate_ > 0) {
        // The platform stops a player whose item fails; observers hear the stop.
        setRate(0);
        return;
    }
    if (rate_ > 0 && item_->status() == PlayerItem::Status::readyToPlay) {
        bool wasWaiting = heartbeat_ == 0;
        updateHeartbeat();
        if (wasWaiting) {
            lastTick_ = clock().monotonic();
            notifyObservers();  // playback really starts now
        }
    }
}

void Player::updateHeartbeat() {
    bool running = rate_ > 0 && item_ && item_->status() == PlayerItem::Status::readyToPlay;
    if (running && !heartbeat_) {
        lastTick_ = clock().monotonic();
        heartbeat_ = RunLoop::main().scheduleRepeating(kHeartbeat, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->heartbeat();
        });
    } else if (!running && heartbeat_) {
        RunLoop::main().cancel(heartbeat_);
        heartbeat_ = 0;
    }
}

void Player::heartbeat() {
    const MonotonicTime now = clock().monotonic();
    const double elapsed = (now - lastTick_).count();
    lastTick_ = now;
    if (!item_ || rate_ <= 0 || item_->status() != PlayerItem::Status::readyToPlay) return;
    double duration = item_->duration();
    double from = item_->currentTime();
    double to = std::min(from + elapsed * rate_, item_->playableEnd());
    if (std::isfinite(duration)) to = std::min(to, duration);
    if (to > from) item_->setCurrentTime(to);
    forEachObserver(
        [to](Observer& o) {
            // A little slack: a clock stepped in tenths adds up to just under a whole second.
            double bucket = std::floor((to + 1e-6) / o.interval);
            if (bucket <= o.lastBucket) return false;
            o.lastBucket = bucket;
            return true;
        },
        to);
    // A duration that is only what a fragmented movie's fragments read so far reach is not its
    // end: playback waits there for more.
    if (std::isfinite(duration) && to >= duration && item_ && item_->isDurationWhole() &&
        rate_ > 0) {
        auto item = item_;
        rate_ = 0;
        updateHeartbeat();
        notifyObserversNow();  // the stop at the end, heard before the end notice
        NotificationCenter::defaultCenter().post(PlayerItem::didPlayToEndTimeNotification,
                                                 item.get());
    }
}

void Player::notifyObservers() {
    // As on the platform, observers hear starts, stops and jumps on a later turn of the loop,
    // after the call that caused them has returned.
    if (notifyPosted_) return;
    notifyPosted_ = true;
    RunLoop::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->notifyPosted_ = false;
        self->notifyObserversNow();
    });
}

void Player::notifyObserversNow() {
    double now = item_ ? item_->currentTime() : 0;
    forEachObserver(
        [now](Observer& o) {
            o.lastBucket = std::floor((now + 1e-6) / o.interval);
            return true;
        },
        now);
}

void Player::forEachObserver(const std::function<bool(Observer&)>& due, MediaSeconds time) {
    // A copy of the ids: an observer may remove itself or others.
    std::vector<ObserverId> ids;
    for (const auto& [id, o] : observers_)
        ids.push_back(id);
    for (auto id : ids) {
        auto it = observers_.find(id);
        if (it == observers_.end() || !due(it->second)) continue;
        auto block = it->second.block;
        block(time);
    }
}

}  // namespace kit
