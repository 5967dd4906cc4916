#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/runtime/Duration.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "player/IWAudioPlayer.h"
#include "player/IWPlayer.h"

// A show's video as the show detail screen presents it: an inline video view that plays the
// show's video with its background music, and a full-screen presentation with a control bar
// (play button, played and loaded bars, elapsed and total time, back button). The music follows
// the video only through the video view's notifications. Main thread only.
class IWPlayerInterface : public kit::View {
public:
    static constexpr const char* kNibName = "IWFullscreenPlayer";
    static constexpr kit::Duration kAutoHideDelay = std::chrono::milliseconds(1500);
    static constexpr double kBarAnimationSeconds = 1.0;

    // initWithCoder: (it is only ever placed in a storyboard): loads the nib "IWFullscreenPlayer"
    // with the interface as owner, makes the video view and pins it to the interface.
    static std::shared_ptr<IWPlayerInterface> create(kit::Rect frame = {});
    ~IWPlayerInterface() override;
    KIT_TYPE_NAME(IWPlayerInterface)

    // The nib's builder: its last top-level view is the full-screen container; it wires the
    // outlets and actions into the owner when that is an IWPlayerInterface.
    static std::vector<std::shared_ptr<kit::View>> buildNib(const kit::Nib::Owner& owner);
    static void registerNib();  // defines the nib "IWFullscreenPlayer"

    const std::shared_ptr<IWPlayer>& player() const { return player_; }
    const std::shared_ptr<IWAudioPlayer>& audioPlay() const { return audioPlay_; }

    // Outlets of the nib.
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::View> controlView;
    std::shared_ptr<kit::View> progressView;
    std::shared_ptr<kit::View> loadedProgressView;
    std::shared_ptr<kit::Label> curTimeLabel;
    std::shared_ptr<kit::Label> durTimeLabel;
    std::shared_ptr<kit::View> progressWapperView;
    std::shared_ptr<kit::Button> playButton;
    const std::shared_ptr<kit::View>& fullscreenPlayer() const { return fullscreenPlayer_; }

    // Loads the video without starting it; with a music address the previous music is disposed
    // and the new music loaded and paused, so it sounds only once the video plays. A video
    // without music disposes of the previous music.
    void play(const std::optional<kit::Url>& video, const std::optional<kit::Url>& audio);
    void stop();
    void enterFullscreen();
    void enterNormal();
    bool isFullscreen() const { return fullscreen_; }

    // Nib actions.
    void backBtnClick();
    void playBtnClick();
    void showControlBtnClick();
    void controlViewShow(bool show, bool autoHid);

    // "mm:ss" of the whole seconds (minutes not limited to two digits); a time that is not
    // finite or is negative reads as 0.
    static std::string playTimeChange(double seconds);

    void playerStateChange();
    void playerProgressChange();
    void playerLoadedProgressChange();
    void removeNotification();

protected:
    explicit IWPlayerInterface(kit::Rect frame) : View(frame) {}

private:
    void initWithCoder();
    std::shared_ptr<kit::View> hostWindowView() const;

    std::shared_ptr<IWPlayer> player_;
    std::shared_ptr<kit::View> fullscreenPlayer_;
    std::shared_ptr<IWAudioPlayer> audioPlay_;
    std::optional<kit::Url> audioUrl_;
    // The video has stopped (ended, or the callers' stop) since it last played: a music player
    // that has stopped meanwhile starts again from the top when the video plays. A track that
    // ends on its own while the video goes on stays ended, whoever posts a state notice.
    bool restartMusic_ = false;
    bool fullscreen_ = false;
    kit::ObserverToken stateObserver_;
    kit::ObserverToken progressObserver_;
    kit::ObserverToken loadedObserver_;
};
