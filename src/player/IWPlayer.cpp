/*
 * Plays a video in the view's player layer and reports state, progress and loaded progress through
 * notifications posted by their setters. play sends http and https addresses through a resource
 * loader whose streaming URL feeds the asset, and plays other addresses directly as fully loaded.
 * One player is created and later only given new items. A periodic tick recomputes the two
 * fractions and stops the view whenever the item is not ready to play. Tapping toggles pause,
 * losing and regaining app activity pauses and resumes, and the item reaching its end stops it.
 */
#include "player/IWPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/base/WhileAlive.h"
#include "kit/runtime/MainThread.h"
#include "kit/ui/Application.h"
#include "kit/ui/GestureRecognizer.h"
#include "player/IWResourceLoader.h"
#include "storage/IWVideoManagerEngine.h"

namespace {

// Case-insensitive, so "HTTPS" also counts as streamed.
bool isStreamedScheme(const kit::Url& url) {
    std::string scheme = url.scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

// A fraction of the duration; 0 whenever either side is not a usable number.
double fractionOf(double part, double whole) {
    if (!std::isfinite(part) || !std::isfinite(whole) || !(whole > 0)) return 0;
    return part / whole;
}

}  // namespace

std::shared_ptr<IWPlayer> IWPlayer::create(kit::Rect frame) {
    auto view = std::shared_ptr<IWPlayer>(new IWPlayer(frame));
    view->proInit();
    return view;
}

void IWPlayer::proInit() {
    enableTouchPause_ = true;
    setBackgroundColor(kit::Color::clear());
    addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
        kit::whileAlive(this, [](IWPlayer& self, kit::GestureRecognizer&) { self.pauseTap(); })));
    auto& center = kit::NotificationCenter::defaultCenter();
    resignObserver_ = center.addObserver(
        kit::Application::willResignActiveNotification, nullptr,
        kit::whileAlive(
            this, [](IWPlayer& self, const kit::Notification&) { self.appDidEnterBackground(); }));
    activeObserver_ = center.addObserver(
        kit::Application::didBecomeActiveNotification, nullptr,
        kit::whileAlive(
            this, [](IWPlayer& self, const kit::Notification&) { self.appDidEnterPlayGround(); }));
    // The nullptr sender observes every item's end; playerItemDidPlayToEndTime filters for this
    // view's own item.
    endObserver_ = center.addObserver(kit::PlayerItem::didPlayToEndTimeNotification, nullptr,
                                      kit::whileAlive(this, &IWPlayer::playerItemDidPlayToEndTime));
}

IWPlayer::~IWPlayer() {
    resignObserver_.remove();
    activeObserver_.remove();
    endObserver_.remove();
    // The time observer is removed through the weakly held player, and only if that player still
    // exists.
    if (auto player = observedPlayer_.lock(); player && playbackObserver_)
        player->removeTimeObserver(*playbackObserver_);
}

void IWPlayer::describeDetails(std::vector<std::string>& out) const {
    out.push_back("state=" + std::to_string(state_));
    char text[64];
    std::snprintf(text, sizeof text, "progress=%.2f loaded=%.2f", progress_, loadedProgress_);
    out.push_back(text);
}

void IWPlayer::setState(int64_t state) {
    state_ = state;
    kit::NotificationCenter::defaultCenter().post(IWPlayerStateChangedNotification);
}

void IWPlayer::setLoadedProgress(double loadedProgress) {
    loadedProgress_ = loadedProgress;
    kit::NotificationCenter::defaultCenter().post(IWPlayerLoadProgressChangedNotification);
}

void IWPlayer::setProgress(double progress) {
    progress_ = progress;
    kit::NotificationCenter::defaultCenter().post(IWPlayerProgressChangedNotification);
}

bool IWPlayer::hasFailed() const {
    return avPlayerItem_ && avPlayerItem_->status() == kit::PlayerItem::Status::failed;
}

void IWPlayer::play(const std::optional<kit::Url>& url) {
    KIT_ASSERT_MAIN_THREAD();
    if (!url || url->absoluteString().empty()) return;
    // Asking for the address already loaded does nothing, even after it stopped; dispose clears
    // url_ so it can be played again.
    if (url_ && *url_ == *url) return;
    url_ = *url;
    setProgress(0);
    setLoadedProgress(0);
    if (isStreamedScheme(*url)) {
        // The loader serves the asset's requests for its streaming URL and reports back to this
        // view as its delegate.
        resourceLoader_ = IWResourceLoader::initWithURL(*url, kStreamingMimeType);
        resourceLoader_->setDelegate(std::static_pointer_cast<IWPlayer>(shared_from_this()));
        avURLAsset_ = kit::UrlAsset::create(resourceLoader_->getStreamingUrl());
        avURLAsset_->resourceLoader().setDelegate(resourceLoader_);
    } else {
        avURLAsset_ = kit::UrlAsset::create(*url);
        // A local file counts as fully loaded from the start.
        setLoadedProgress(1);
    }
    avPlayerItem_ = kit::PlayerItem::create(avURLAsset_);
    // Reusing the player keeps its single periodic time observer; a new player gets one, and
    // observedPlayer_ lets the destructor remove it.
    if (player_) {
        player_->replaceCurrentItem(avPlayerItem_);
    } else {
        player_ = kit::Player::create(avPlayerItem_);
        playbackObserver_ = player_->addPeriodicTimeObserver(
            kTickInterval, kit::whileAlive(this, [](IWPlayer& self, auto) { self.tick(); }));
        observedPlayer_ = player_;
    }
    playerLayer().setPlayer(player_);
}

void IWPlayer::playWithVideoId(int64_t videoId) {
    KIT_ASSERT_MAIN_THREAD();
    IWVideoManagerEngine engine;
    auto row = engine.getVideo(videoId);
    // No stored row, or a row without a file name, plays nothing.
    if (!row || !row->video_name) return;
    auto file = IWVideoManagerEngine::getVideoDocument() / *row->video_name;
    play(kit::Url::fileUrl(file.string()));
}

void IWPlayer::tick() {
    KIT_ASSERT_MAIN_THREAD();
    double current = avPlayerItem_ ? avPlayerItem_->currentTime() : 0;
    double duration = avPlayerItem_ ? avPlayerItem_->duration() : 0;
    setProgress(fractionOf(current, duration));
    if (!std::isfinite(duration) || !(duration > 0)) {
        setLoadedProgress(0);
    } else {
        auto ranges =
            avPlayerItem_ ? avPlayerItem_->loadedTimeRanges() : std::vector<kit::MediaTimeRange>{};
        kit::MediaTimeRange first = ranges.empty() ? kit::MediaTimeRange{} : ranges.front();
        // Only the first loaded range counts: a first range ending at 60 s of a 120 s item gives
        // 0.5.
        setLoadedProgress(fractionOf(first.end(), duration));
    }
    // Any status but readyToPlay stops the view, unless it is already stopped, so a failed item
    // does not keep showing as playing.
    if (avPlayerItem_ && avPlayerItem_->status() != kit::PlayerItem::Status::readyToPlay &&
        state_ != kStateStopped)
        stop();
}

void IWPlayer::resume() {
    KIT_ASSERT_MAIN_THREAD();
    // Without an item there is nothing to play, and the state stays as it was.
    if (!avPlayerItem_) return;
    player_->play();
    setState(kStatePlaying);
}

void IWPlayer::pause() {
    KIT_ASSERT_MAIN_THREAD();
    if (!avPlayerItem_) return;
    player_->pause();
    setState(kStatePaused);
}

void IWPlayer::stop() {
    KIT_ASSERT_MAIN_THREAD();
    if (!avPlayerItem_) return;
    player_->pause();
    setState(kStateStopped);
    // Stopping also rewinds to the start; progress_ keeps its value until the next tick, though
    // the progress notification is posted now.
    player_->seekTo(0);
    kit::NotificationCenter::defaultCenter().post(IWPlayerProgressChangedNotification);
}

void IWPlayer::dispose() {
    KIT_ASSERT_MAIN_THREAD();
    // Must come before the item is dropped, because stop does nothing without an item.
    stop();
    // The layer keeps the old player; without its item it decodes nothing more.
    if (player_) player_->replaceCurrentItem(nullptr);
    avPlayerItem_.reset();
    url_.reset();
    player_.reset();
    avURLAsset_.reset();
}

void IWPlayer::pauseTap() {
    KIT_ASSERT_MAIN_THREAD();
    if (!enableTouchPause_) return;
    // Only a paused view resumes; a playing or stopped one is paused.
    if (state_ == kStatePaused)
        resume();
    else
        pause();
}

void IWPlayer::appDidEnterBackground() {
    // Remembers the state so that only a view that was playing resumes on return.
    stateEnterBackground_ = state_;
    if (state_ == kStatePlaying) pause();
}

void IWPlayer::appDidEnterPlayGround() {
    if (stateEnterBackground_ == kStatePlaying) resume();
}

void IWPlayer::playerItemDidPlayToEndTime(const kit::Notification& notification) {
    if (!avPlayerItem_ || notification.sender != avPlayerItem_.get()) return;
    stop();
}

void IWPlayer::resourceLoaderURLConnectionDidFinishLoadingWithTask(IWResourceLoader&,
                                                                   IWResourceLoadingTask&) {
    KIT_ASSERT_MAIN_THREAD();
}

void IWPlayer::resourceLoaderURLConnectionDidFailLoadingWithTask(IWResourceLoader& loader,
                                                                 IWResourceLoadingTask& task,
                                                                 const kit::Error& error) {
    KIT_ASSERT_MAIN_THREAD();
    // A timeout that is retried is not the end; any other failure leaves the item without the
    // bytes it waits for, so it fails and the view stops instead of playing a frozen picture.
    if (task.retryPending() || &loader != resourceLoader_.get() || !avPlayerItem_) return;
    // The loader of an earlier remote address stays while a local file plays: not its item.
    if (!avURLAsset_ || avURLAsset_->url() != loader.getStreamingUrl()) return;
    // An item that has already failed on a stopped view needs no second failure.
    if (avPlayerItem_->status() == kit::PlayerItem::Status::failed && state_ == kStateStopped)
        return;
    // The item is failed with the loader's error, so hasFailed reports it.
    avPlayerItem_->failWithError(error);
    stop();
}
