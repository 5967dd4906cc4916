/*
 * Builds the full-screen control bar and top strip in code as the nib named by kNibName, and uses
 * them to drive an inline IWPlayer and an optional music player. Creation instantiates that nib
 * with the interface as owner, keeps its container, embeds the video view and listens for state
 * notices, which steer the music. enterFullscreen moves the video view into the container on the
 * top window, rotates it for wide videos and subscribes to the progress notices that size the
 * played and loaded fills. enterNormal reverses the move and drops those two subscriptions.
 */
#include "player/IWPlayerInterface.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "kit/base/WhileAlive.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace {

// Height of the control bar. The play button fits it exactly, with a 4-point top offset, 36 points
// of height and 4 points to spare.
constexpr double kBarHeight = 44;

// Both time labels start as "00:00" until the first progress notice or the next enterFullscreen
// writes a real time.
std::shared_ptr<kit::Label> makeTimeLabel() {
    auto label = std::make_shared<kit::Label>();
    label->setText("00:00");
    label->setFont(kit::Font::systemFont(12));
    label->setTextColor(kit::Color::white());
    return label;
}

// The nib's two parts, each laid out by constraints against the view it sits in.
struct TopParts {
    std::shared_ptr<kit::Label> title;
    std::shared_ptr<kit::Button> back;
};

// The back button covers x 8 to 52 (offset 8, width 44), so the title starts at 56 and leaves a
// 4-point gap.
TopParts buildTopParts(const std::shared_ptr<kit::View>& container) {
    auto title = std::make_shared<kit::Label>();
    title->setFont(kit::Font::systemFont(16));
    title->setTextColor(kit::Color::white());
    container->addSubview(title);
    title->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(container->leftAnchor()).offset(56);
        make.right().equalTo(container->rightAnchor()).offset(-12);
        make.top().equalTo(container->topAnchor()).offset(12);
        make.height().equalTo(24);
    });

    auto back = std::make_shared<kit::Button>();
    back->setTitle("返回");
    container->addSubview(back);
    back->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(container->leftAnchor()).offset(8);
        make.top().equalTo(container->topAnchor()).offset(8);
        make.width().equalTo(44);
        make.height().equalTo(32);
    });
    return {title, back};
}

// The bar and the views inside it; track, loaded and played stay empty until buildTrack fills
// them.
struct ControlBarParts {
    std::shared_ptr<kit::View> bar;
    std::shared_ptr<kit::Button> play;
    std::shared_ptr<kit::Label> current;
    std::shared_ptr<kit::Label> total;
    std::shared_ptr<kit::View> track;
    std::shared_ptr<kit::View> loaded;
    std::shared_ptr<kit::View> played;
};

// The progress track between the two times, with the loaded and played fills over it.
void buildTrack(ControlBarParts& parts) {
    const auto& bar = parts.bar;
    parts.track = std::make_shared<kit::View>();
    parts.track->setBackgroundColor(kit::Color{1, 1, 1, 0.2});
    bar->addSubview(parts.track);
    // The track is anchored to the two time labels, so parts.current and parts.total must already
    // exist; buildControlBar calls this last for that reason.
    parts.track->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(parts.current->rightAnchor()).offset(8);
        make.right().equalTo(parts.total->leftAnchor()).offset(-8);
        make.centerY().equalTo(bar->centerYAnchor());
        make.height().equalTo(3);
    });
    parts.loaded = std::make_shared<kit::View>();
    parts.loaded->setBackgroundColor(kit::Color{1, 1, 1, 0.5});
    parts.track->addSubview(parts.loaded);
    parts.played = std::make_shared<kit::View>();
    parts.played->setBackgroundColor(kit::Color::fromHex(0xFF7A00));
    // Added after the loaded fill, so the played fill is drawn over it where the two overlap.
    parts.track->addSubview(parts.played);
    // Both fills start with width 0 and grow only through later updateConstraints calls on their
    // width. Their left, top and bottom stay pinned to the track.
    for (const auto& fill : {parts.loaded, parts.played}) {
        fill->makeConstraints([&](kit::ConstraintMaker& make) {
            make.left().equalTo(parts.track->leftAnchor());
            make.top().equalTo(parts.track->topAnchor());
            make.bottom().equalTo(parts.track->bottomAnchor());
            make.width().equalTo(0);
        });
    }
}

// The bar is pinned to the container's bottom edge at full width; the later left-to-right order is
// play button, elapsed label, track, total label.
ControlBarParts buildControlBar(const std::shared_ptr<kit::View>& container) {
    ControlBarParts parts;
    auto bar = parts.bar = std::make_shared<kit::View>();
    bar->setBackgroundColor(kit::Color{0, 0, 0, 0.5});
    container->addSubview(bar);
    bar->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(container->leftAnchor());
        make.right().equalTo(container->rightAnchor());
        make.bottom().equalTo(container->bottomAnchor());
        make.height().equalTo(kBarHeight);
    });
    // The selected state carries the second title; playBtnClick treats selected as playing.
    parts.play = std::make_shared<kit::Button>();
    parts.play->setTitle("播放");
    parts.play->setTitle("暂停", kit::ControlState::selected);
    bar->addSubview(parts.play);
    parts.play->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(bar->leftAnchor()).offset(4);
        make.top().equalTo(bar->topAnchor()).offset(4);
        make.width().equalTo(36);
        make.height().equalTo(36);
    });
    // The elapsed label starts at 4 + 36 + 4 = 44 points from the bar's left, just right of the
    // play button.
    parts.current = makeTimeLabel();
    bar->addSubview(parts.current);
    parts.current->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(parts.play->rightAnchor()).offset(4);
        make.centerY().equalTo(bar->centerYAnchor());
        make.width().equalTo(48);
        make.height().equalTo(20);
    });
    parts.total = makeTimeLabel();
    bar->addSubview(parts.total);
    parts.total->makeConstraints([&](kit::ConstraintMaker& make) {
        make.right().equalTo(bar->rightAnchor()).offset(-8);
        make.centerY().equalTo(bar->centerYAnchor());
        make.width().equalTo(48);
        make.height().equalTo(20);
    });
    buildTrack(parts);
    return parts;
}

}  // namespace

std::shared_ptr<IWPlayerInterface> IWPlayerInterface::create(kit::Rect frame) {
    // Built first and only then initialised: initWithCoder calls shared_from_this, which needs an
    // owning shared_ptr to exist already.
    auto view = std::shared_ptr<IWPlayerInterface>(new IWPlayerInterface(frame));
    view->initWithCoder();
    return view;
}

void IWPlayerInterface::registerNib() {
    kit::Nib::define(kNibName, &IWPlayerInterface::buildNib);
}

// Returns a single top-level view. Its last element is therefore the container that initWithCoder
// keeps as fullscreenPlayer_.
std::vector<std::shared_ptr<kit::View>> IWPlayerInterface::buildNib(const kit::Nib::Owner& owner) {
    auto container = std::make_shared<kit::View>();
    container->setBackgroundColor(kit::Color::black());
    container->setClipsToBounds(true);

    // A transparent button over the picture shows the bar on a tap.
    auto showControl = std::make_shared<kit::Button>();
    // Added before the top parts and the bar, so it lies beneath them; a tap on the bar's buttons
    // reaches those buttons, and a tap anywhere else on the picture reaches this one.
    container->addSubview(showControl);
    showControl->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(container); });
    auto top = buildTopParts(container);
    auto bar = buildControlBar(container);

    // Outlets and actions are set only for a non-null owner; without one the views are built but
    // nothing is wired.
    if (auto self = std::static_pointer_cast<IWPlayerInterface>(owner)) {
        self->titleLabel = top.title;
        self->controlView = bar.bar;
        self->progressView = bar.played;
        self->loadedProgressView = bar.loaded;
        self->curTimeLabel = bar.current;
        self->durTimeLabel = bar.total;
        self->progressWapperView = bar.track;
        self->playButton = bar.play;
        std::weak_ptr<IWPlayerInterface> weak = self;
        // Wraps a member action so a tap calls it only while the interface still exists; the
        // control argument is ignored.
        auto tap = [&weak](void (IWPlayerInterface::*action)()) {
            return kit::whileAlive(
                weak, [action](IWPlayerInterface& s, kit::Control&) { (s.*action)(); });
        };
        top.back->addAction(kit::ControlEvent::touchUpInside,
                            tap(&IWPlayerInterface::backBtnClick));
        bar.play->addAction(kit::ControlEvent::touchUpInside,
                            tap(&IWPlayerInterface::playBtnClick));
        showControl->addAction(kit::ControlEvent::touchUpInside,
                               tap(&IWPlayerInterface::showControlBtnClick));
    }
    return {container};
}

void IWPlayerInterface::initWithCoder() {
    // Owner for the nib and the target the video view is pinned to.
    auto self = std::static_pointer_cast<IWPlayerInterface>(shared_from_this());
    if (!kit::Nib::exists(kNibName)) registerNib();
    auto top = kit::Nib::instantiate(kNibName, self);
    // An empty result leaves fullscreenPlayer_ null, and enterFullscreen then returns early.
    if (!top.empty()) fullscreenPlayer_ = top.back();
    player_ = IWPlayer::create();
    // The video view first lives inline, filling the interface; enterFullscreen and enterNormal
    // move it between here and the container.
    addSubview(player_);
    player_->makeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(self); });
    // Registered with no sender, so a state notice from any IWPlayer triggers playerStateChange,
    // which reads only this interface's own player_.
    stateObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
        IWPlayerStateChangedNotification, nullptr,
        kit::whileAlive(
            this, [](IWPlayerInterface& s, const kit::Notification&) { s.playerStateChange(); }));
}

// Drops the progress subscriptions in case the interface dies while full screen. It also drops the
// state subscription and disposes of the music.
IWPlayerInterface::~IWPlayerInterface() {
    removeNotification();
    stateObserver_.remove();
    if (audioPlay_) audioPlay_->dispose();
}

void IWPlayerInterface::play(const std::optional<kit::Url>& video,
                             const std::optional<kit::Url>& audio) {
    // Called before the music is replaced, so a state notice it posts still reaches the old music
    // player.
    player_->play(video);
    // The previous show's music must not go on under a video that has none.
    if (audioPlay_) audioPlay_->dispose();
    audioPlay_.reset();
    audioUrl_ = audio;
    restartMusic_ = false;
    if (!audio) return;
    audioPlay_ = IWAudioPlayer::create();
    audioPlay_->playURLWithCache(*audio);
    // The music stays paused until a playing state notice resumes it through playerStateChange.
    audioPlay_->pause();
}

void IWPlayerInterface::stop() {
    player_->stop();
    if (audioPlay_) audioPlay_->stop();
    // Set after player_->stop(), whose state notices also set it through playerStateChange, so the
    // flag ends true either way.
    restartMusic_ = true;
}

// Example: after stop() the notices are 3, which rewinds and pauses the music, then 0, which
// pauses it. stop() then stops the music, so the next playing notice reloads it from audioUrl_
// instead of resuming.
void IWPlayerInterface::playerStateChange() {
    if (!audioPlay_) return;
    switch (player_->state()) {
        case IWPlayer::kStateStopped:
            audioPlay_->seekToTimeAndPause(0);
            restartMusic_ = true;
            break;
        case IWPlayer::kStatePlaying:
            if (restartMusic_ && audioPlay_->state() == kit::AudioPlayerState::stopped &&
                audioUrl_) {
                // A stopped music player has let go of its source: start it again from the top.
                audioPlay_->playURLWithCache(*audioUrl_);
            } else {
                audioPlay_->resume();
            }
            restartMusic_ = false;
            break;
        // Initial, paused and any other state pause the music.
        default:
            audioPlay_->pause();
            break;
    }
}

std::string IWPlayerInterface::playTimeChange(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Truncates, e.g. 125.7 s gives 125, which prints "02:05"; 6000 s prints "100:00".
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

// Takes the application's last window as the host, or null when there is none.
std::shared_ptr<kit::View> IWPlayerInterface::hostWindowView() const {
    auto windows = kit::Application::shared().windows();
    if (windows.empty()) return nullptr;
    return windows.back();
}

void IWPlayerInterface::enterFullscreen() {
    auto window = hostWindowView();
    // Without the nib's container or a window nothing changes: no status bar change and no move.
    if (!fullscreenPlayer_ || !window) return;
    kit::Application::shared().setStatusBarHidden(true);
    player_->removeFromSuperview();
    // Index 0 puts the video below the container's tap button, top strip and bar.
    fullscreenPlayer_->insertSubview(player_, 0);
    window->addSubview(fullscreenPlayer_);
    auto screen = kit::Screen::main().bounds().size;
    auto tracks = player_->avURLAsset() ? player_->avURLAsset()->videoTracks()
                                        : std::vector<kit::AssetTrack>{};
    fullscreenPlayer_->remakeConstraints([&](kit::ConstraintMaker& make) {
        make.center().equalTo(window);
        if (!tracks.empty()) {
            auto natural = tracks.front().naturalSize;
            // A wide video gets a container of screen height by screen width. Rotated by a quarter
            // turn below, that fills the screen, e.g. 375×667 with 1920×1080 video gives a 667×375
            // container turned upright. Without tracks only the centre is constrained.
            if (natural.width > natural.height)
                make.size().equalTo(kit::Size{screen.height, screen.width});
            else
                make.size().equalTo(kit::Size{screen.width, screen.height});
        }
    });
    // The same test as the size constraint, so only a wide video is rotated; any other video
    // resets an earlier rotation.
    if (!tracks.empty() && tracks.front().naturalSize.width > tracks.front().naturalSize.height)
        fullscreenPlayer_->setTransform(kit::AffineTransform::makeRotation(std::numbers::pi / 2));
    else
        fullscreenPlayer_->setTransform(kit::AffineTransform::identity());
    auto fs = fullscreenPlayer_;
    player_->remakeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(fs); });
    // Lays out first so the track has its real width before the fills are sized from it.
    window->layoutIfNeeded();
    // The bars take the track's width from the start, as every later change does.
    double trackWidth = progressWapperView ? progressWapperView->bounds().size.width : 0;
    if (progressView)
        progressView->updateConstraints([&](kit::ConstraintMaker& make) {
            make.width().equalTo(trackWidth * player_->progress());
        });
    if (loadedProgressView)
        loadedProgressView->updateConstraints([&](kit::ConstraintMaker& make) {
            make.width().equalTo(trackWidth * player_->loadedProgress());
        });
    auto item = player_->avPlayerItem();
    if (durTimeLabel) durTimeLabel->setText(playTimeChange(item ? item->duration() : 0));
    if (curTimeLabel) curTimeLabel->setText(playTimeChange(item ? item->currentTime() : 0));
    bool playing = player_->state() == IWPlayer::kStatePlaying;
    if (playButton) playButton->setSelected(playing);
    // The bar is shown while the video is not playing and hidden while it plays, without
    // auto-hide.
    controlViewShow(!playing, false);
    window->layoutIfNeeded();
    fullscreen_ = true;
    auto& center = kit::NotificationCenter::defaultCenter();
    // Progress notices are followed only while full screen; enterNormal and the destructor remove
    // these two subscriptions.
    progressObserver_ = center.addObserver(
        IWPlayerProgressChangedNotification, nullptr,
        kit::whileAlive(this, [](IWPlayerInterface& s, const kit::Notification&) {
            s.playerProgressChange();
        }));
    loadedObserver_ = center.addObserver(
        IWPlayerLoadProgressChangedNotification, nullptr,
        kit::whileAlive(this, [](IWPlayerInterface& s, const kit::Notification&) {
            s.playerLoadedProgressChange();
        }));
}

void IWPlayerInterface::enterNormal() {
    kit::Application::shared().setStatusBarHidden(false);
    player_->removeFromSuperview();
    auto self = std::static_pointer_cast<IWPlayerInterface>(shared_from_this());
    // Index 0 again keeps the video below any other subviews of the interface.
    insertSubview(player_, 0);
    player_->remakeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(self); });
    if (fullscreenPlayer_) fullscreenPlayer_->removeFromSuperview();
    fullscreen_ = false;
    // The state subscription stays, so the music keeps following the video inline.
    removeNotification();
    layoutIfNeeded();
}

void IWPlayerInterface::removeNotification() {
    progressObserver_.remove();
    loadedObserver_.remove();
}

void IWPlayerInterface::backBtnClick() {
    enterNormal();
}

void IWPlayerInterface::playBtnClick() {
    if (!playButton) return;
    playButton->setSelected(!playButton->isSelected());
    // The button's new selected state decides the call, so the button's title and the video's play
    // state switch together.
    if (playButton->isSelected())
        player_->resume();
    else
        player_->pause();
    // Resuming hides the bar and pausing shows it.
    controlViewShow(!playButton->isSelected(), false);
}

void IWPlayerInterface::showControlBtnClick() {
    controlViewShow(true, true);
}

// Hiding happens at once; showing with autoHid also schedules a check 1.5 s later.
void IWPlayerInterface::controlViewShow(bool show, bool autoHid) {
    if (!controlView) return;
    if (!show) {
        controlView->setHidden(true);
        return;
    }
    controlView->setHidden(false);
    if (!autoHid) return;
    kit::RunLoop::main().postDelayed(
        kAutoHideDelay, kit::whileAlive(this, [](IWPlayerInterface& self) {
            // The delayed hide happens only if the video is playing by then, so a paused video
            // keeps its bar.
            if (self.controlView && self.player_->state() == IWPlayer::kStatePlaying)
                self.controlView->setHidden(true);
        }));
}

void IWPlayerInterface::playerProgressChange() {
    if (!progressView || !progressWapperView) return;
    // The width comes from the track's current bounds times the fraction: a fraction of 0 empties
    // the fill and 1 fills the track.
    double width = progressWapperView->bounds().size.width * player_->progress();
    progressView->updateConstraints(
        [&](kit::ConstraintMaker& make) { make.width().equalTo(width); });
    auto track = progressWapperView;
    // The linear layout animation lasts as long as IWPlayer::kTickInterval, one second.
    kit::View::animate(kBarAnimationSeconds, 0, {.curve = kit::AnimationCurve::linear},
                       [track] { track->layoutIfNeeded(); });
    auto item = player_->avPlayerItem();
    if (curTimeLabel) curTimeLabel->setText(playTimeChange(item ? item->currentTime() : 0));
}

void IWPlayerInterface::playerLoadedProgressChange() {
    if (!loadedProgressView || !progressWapperView) return;
    // Same sizing as the played fill, using the loaded fraction, without touching the time labels.
    double width = progressWapperView->bounds().size.width * player_->loadedProgress();
    loadedProgressView->updateConstraints(
        [&](kit::ConstraintMaker& make) { make.width().equalTo(width); });
    auto track = progressWapperView;
    kit::View::animate(kBarAnimationSeconds, 0, {.curve = kit::AnimationCurve::linear},
                       [track] { track->layoutIfNeeded(); });
}
