#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PlayerLayer.h"
#include "kit/media/UrlAsset.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/View.h"
#include "player/IWResourceLoaderDelegate.h"

class IWResourceLoader;

// Posted (no sender, no user information) every time a player's state is set, also to the same
// value; an observer reads the state of the player it holds.
inline constexpr const char* IWPlayerStateChangedNotification = "IWPlayerStateChangedNotification";
// Posted every time a player's progress is set, and once at every effective stop.
inline constexpr const char* IWPlayerProgressChangedNotification =
    "IWPlayerProgressChangedNotification";
// Posted every time a player's loaded progress is set.
inline constexpr const char* IWPlayerLoadProgressChangedNotification =
    "IWPlayerLoadProgressChangedNotification";

// The one video view of the app. It plays a local movie file or a remote address; a remote
// video (http or https) is streamed through the caching loader, so a video watched once is kept
// in the video file cache. It has no controls of its own: a tap toggles pause and resume, and
// state and fractions are published through the three notifications above. Its own layer is the
// player layer, so the video is drawn in the view itself. Main thread only.
class IWPlayer : public kit::PlayerView, public IWResourceLoaderDelegate {
public:
    static constexpr int64_t kStateInitial = 0;
    static constexpr int64_t kStatePlaying = 2;
    static constexpr int64_t kStateStopped = 3;
    static constexpr int64_t kStatePaused = 4;
    static constexpr double kTickInterval = 1;
    static constexpr const char* kStreamingMimeType = "video/mp4";

    // initWithFrame: and initWithCoder: both come here (a player built in code or placed in a
    // storyboard or nib).
    static std::shared_ptr<IWPlayer> create(kit::Rect frame = {});
    ~IWPlayer() override;
    KIT_TYPE_NAME(IWPlayer)
    void describeDetails(std::vector<std::string>& out) const override;

    const std::shared_ptr<kit::Player>& player() const { return player_; }
    const std::shared_ptr<kit::PlayerItem>& avPlayerItem() const { return avPlayerItem_; }
    const std::shared_ptr<kit::UrlAsset>& avURLAsset() const { return avURLAsset_; }
    const std::optional<kit::Url>& url() const { return url_; }
    const std::shared_ptr<IWResourceLoader>& resourceLoader() const { return resourceLoader_; }

    bool enableTouchPause() const { return enableTouchPause_; }
    void setEnableTouchPause(bool enable) { enableTouchPause_ = enable; }

    // Each setter posts its notification, also when the value does not change.
    int64_t state() const { return state_; }
    void setState(int64_t state);
    double loadedProgress() const { return loadedProgress_; }
    void setLoadedProgress(double loadedProgress);
    double progress() const { return progress_; }
    void setProgress(double progress);
    // The current video cannot be played: its item failed (a broken movie, or a download that
    // failed for good). A screen with a text for that says so.
    bool hasFailed() const;

    // Loads the address without starting it (the caller resumes). The address already loaded
    // does nothing; an empty one does nothing.
    void play(const std::optional<kit::Url>& url);
    // A recorded clip, found through the clip store.
    void playWithVideoId(int64_t videoId);

    // Control. Without a loaded item each of these changes and posts nothing.
    void resume();
    void pause();
    void stop();     // pauses, state 3, back to 0, posts the progress notice; progress is kept
    void dispose();  // stop, then drops item, address, player and asset

    void pauseTap();
    void appDidEnterBackground();
    void appDidEnterPlayGround();
    // The end of some player item: only the view whose own item ended stops.
    void playerItemDidPlayToEndTime(const kit::Notification& notification);

    // IWResourceLoaderDelegate: the download's end is not this view's concern; a failure that
    // will not be retried fails the item and stops the view (state 3).
    void resourceLoaderURLConnectionDidFinishLoadingWithTask(IWResourceLoader& loader,
                                                             IWResourceLoadingTask& task) override;
    void resourceLoaderURLConnectionDidFailLoadingWithTask(IWResourceLoader& loader,
                                                           IWResourceLoadingTask& task,
                                                           const kit::Error& error) override;

    // The periodic tick (every second of playback, and on starts, stops and jumps).
    void tick();

protected:
    explicit IWPlayer(kit::Rect frame) : PlayerView(frame) {}

private:
    void proInit();

    std::shared_ptr<kit::Player> player_;
    std::shared_ptr<kit::PlayerItem> avPlayerItem_;
    std::shared_ptr<kit::UrlAsset> avURLAsset_;
    std::optional<kit::Url> url_;
    bool enableTouchPause_ = true;
    int64_t state_ = kStateInitial;
    double loadedProgress_ = 0;
    double progress_ = 0;

    std::shared_ptr<IWResourceLoader> resourceLoader_;
    int64_t stateEnterBackground_ = 0;
    std::optional<kit::Player::ObserverId> playbackObserver_;
    std::weak_ptr<kit::Player> observedPlayer_;
    kit::ObserverToken resignObserver_;
    kit::ObserverToken activeObserver_;
    kit::ObserverToken endObserver_;
};
