#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "HoldingAudioSource.h"
#include "PlayerFixture.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "peer/demo/DemoMedia.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"
#include "player/IWSTKHTTPDataSource.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using kit::AudioPlayerState;

class InterfaceTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        window = std::make_shared<kit::Window>(kit::Screen::main().bounds());
        kit::Application::shared().addWindow(window);
        ui = IWPlayerInterface::create({0, 0, 375, 210});
        window->addSubview(ui);
    }
    void loadItem() {
        ASSERT_TRUE(runUntil([&] {
            auto item = ui->player()->avPlayerItem();
            return item && item->status() != kit::PlayerItem::Status::unknown;
        }));
    }
    bool musicIs(AudioPlayerState state) {
        return runUntil([&] { return ui->audioPlay()->state() == state; });
    }
    void playFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            runUntil([] { return false; }, std::chrono::milliseconds(2));
            advance(100ms);
        }
    }
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWPlayerInterface> ui;
};

TEST_F(InterfaceTest, TimeTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{65.7, "01:05"}, {6000, "100:00"},    {0, "00:00"}, {59.99, "00:59"},
                          {NAN, "00:00"},  {INFINITY, "00:00"}, {-3, "00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(IWPlayerInterface::playTimeChange(c.seconds), c.text);
    }
}

TEST_F(InterfaceTest, MusicFollowsTheVideoAndStartsAgainAfterItsEnd) {
    auto video = serve("video/m.mp4", makeClip("m.mp4", 160, 120, 20));  // 1.9 s
    auto music = serveBytes("music/m.wav", jvpeer::DemoMedia::tune(1, 5.0));
    ui->play(video, music);
    loadItem();
    ASSERT_TRUE(ui->audioPlay());
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));
    playFor(0.5);
    EXPECT_DOUBLE_EQ(ui->audioPlay()->progress(), 0);  // silent until the video plays

    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    ui->player()->pause();
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));
    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    playFor(2.5);  // the video ends: the music goes back to its start and waits
    EXPECT_EQ(ui->player()->state(), IWPlayer::kStateStopped);
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));
    EXPECT_TRUE(runUntil([&] { return ui->audioPlay()->progress() == 0; }));
    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));

    ui->stop();  // the callers' stop: the music can still be heard again from the top
    ASSERT_TRUE(musicIs(AudioPlayerState::stopped));
    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    EXPECT_LT(ui->audioPlay()->progress(), 0.3);
}

// Going back to the music's start at the video's end is one step on the music's thread: the
// clock moving while that thread is still inside it (here held in the seek while the clock
// turns) counts as nothing played, and nothing is played until the video plays again.
TEST_F(InterfaceTest, TheMusicsReturnToItsStartAtTheVideosEndIsOneStep) {
    auto video = serve("video/r.mp4", makeClip("r.mp4", 160, 120, 20));  // 1.9 s
    auto music = serveBytes("music/r.wav", jvpeer::DemoMedia::tune(4, 5.0));
    ui->play(video, music);
    loadItem();
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));
    // The interface's own music player, reading the same address through a source that holds
    // its thread inside the seek.
    auto source = std::make_shared<HoldingAudioSource>(IWSTKHTTPDataSource::initWithURL(music),
                                                       HoldingAudioSource::Point::seek);
    ui->audioPlay()->playDataSource(source, music.absoluteString());
    ui->audioPlay()->pause();
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));

    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    playFor(2.5);
    ASSERT_EQ(ui->player()->state(), IWPlayer::kStateStopped);
    ASSERT_TRUE(runUntil([&] { return source->reached(); })) << "the music did not seek";
    playFor(0.5);  // the clock turns while the music's thread is inside the seek
    source->release();
    EXPECT_TRUE(runUntil([&] {
        return ui->audioPlay()->state() == AudioPlayerState::paused &&
               ui->audioPlay()->progress() == 0;
    })) << "state "
        << static_cast<int>(ui->audioPlay()->state()) << ", progress "
        << ui->audioPlay()->progress();
    playFor(0.5);
    EXPECT_DOUBLE_EQ(ui->audioPlay()->progress(), 0);

    ui->player()->resume();  // heard again, from its start
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    EXPECT_LT(ui->audioPlay()->progress(), 0.3);
}

// The music ran out before the video: a state notice from another video view re-applies this
// video's state, which must not start the music again in the middle of the video. It is heard
// again from its start once the video has ended and is played anew.
TEST_F(InterfaceTest, MusicThatEndedOnItsOwnStaysEndedWhenAnotherViewPostsItsState) {
    auto video = serve("video/long.mp4", makeClip("long.mp4", 160, 120, 40));  // 3.9 s
    auto music = serveBytes("music/short.wav", jvpeer::DemoMedia::tune(3, 1.0));
    ui->play(video, music);
    loadItem();
    ASSERT_TRUE(musicIs(AudioPlayerState::paused));
    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    playFor(1.5);
    ASSERT_TRUE(musicIs(AudioPlayerState::stopped)) << "the tune did not end";
    ASSERT_EQ(ui->player()->state(), IWPlayer::kStatePlaying);

    auto other = IWPlayer::create({0, 0, 160, 120});
    window->addSubview(other);
    other->play(serve("video/other.mp4", makeClip("other.mp4", 160, 120, 10)));
    ASSERT_TRUE(runUntil([&] {
        auto item = other->avPlayerItem();
        return item && item->status() != kit::PlayerItem::Status::unknown;
    }));
    other->resume();
    other->pause();
    runUntilIdle();
    EXPECT_EQ(ui->audioPlay()->state(), AudioPlayerState::stopped)
        << "the music started again in the middle of the video";
    EXPECT_EQ(ui->player()->state(), IWPlayer::kStatePlaying);

    playFor(3);  // the video ends, and is played again: so is the music, from its start
    ASSERT_EQ(ui->player()->state(), IWPlayer::kStateStopped);
    ui->player()->resume();
    ASSERT_TRUE(musicIs(AudioPlayerState::playing));
    EXPECT_LT(ui->audioPlay()->progress(), 0.3);
}

TEST_F(InterfaceTest, AVideoWithoutMusicLetsThePreviousMusicGo) {
    auto music = serveBytes("music/n.wav", jvpeer::DemoMedia::tune(2, 3.0));
    ui->play(serve("video/a.mp4", makeClip("a.mp4", 160, 120, 10)), music);
    auto previous = ui->audioPlay();
    ASSERT_TRUE(previous);
    ui->play(serve("video/b.mp4", makeClip("b.mp4", 160, 120, 10)), std::nullopt);
    EXPECT_FALSE(ui->audioPlay());
    EXPECT_TRUE(runUntil([&] { return previous->state() == AudioPlayerState::disposed; }));
}

TEST_F(InterfaceTest, FullScreenTurnsWideVideosAndComesBack) {
    struct Case {
        const char* name;
        int width, height;
        bool rotated;
    };
    const Case cases[] = {{"640 x 480", 640, 480, true}, {"480 x 640", 480, 640, false}};
    auto screen = kit::Screen::main().bounds().size;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = makeClip("fs" + std::to_string(n++) + ".mp4", c.width, c.height, 10);
        ui->player()->dispose();
        ui->play(kit::Url::fileUrl(clip.string()), std::nullopt);
        loadItem();
        ui->enterFullscreen();
        auto fs = ui->fullscreenPlayer();
        EXPECT_TRUE(kit::Application::shared().isStatusBarHidden());
        EXPECT_EQ(fs->superview(), window);
        EXPECT_EQ(ui->player()->superview(), fs);
        EXPECT_EQ(fs->subviews().front(), ui->player());
        kit::Size size = fs->bounds().size;
        if (c.rotated) {
            EXPECT_EQ(size, (kit::Size{screen.height, screen.width}));
            EXPECT_NEAR(fs->transform().b, 1.0, 1e-9);  // a quarter turn
        } else {
            EXPECT_EQ(size, (kit::Size{screen.width, screen.height}));
            EXPECT_NEAR(fs->transform().b, 0.0, 1e-9);
        }
        EXPECT_EQ(ui->durTimeLabel->text(), "00:01");  // ten frames at 10 fps
        EXPECT_FALSE(ui->controlView->isHidden());     // not playing: the bar shows
        ui->backBtnClick();
        EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
        EXPECT_EQ(ui->player()->superview(), ui);
        EXPECT_FALSE(fs->superview());
    }
}

TEST_F(InterfaceTest, TheBarsFollowTheVideoAndTheControlBarHidesWhilePlaying) {
    auto clip = makeClip("bars.mp4", 320, 240, 50);  // 4.9 s
    ui->play(kit::Url::fileUrl(clip.string()), std::nullopt);
    loadItem();
    ui->enterFullscreen();
    double track = ui->progressWapperView->bounds().size.width;
    ASSERT_GT(track, 0);
    EXPECT_NEAR(ui->loadedProgressView->frame().size.width, track, 1e-6);
    ui->playBtnClick();
    EXPECT_EQ(ui->player()->state(), IWPlayer::kStatePlaying);
    EXPECT_TRUE(ui->playButton->isSelected());
    EXPECT_TRUE(ui->controlView->isHidden());
    playFor(2.0);
    advance(1s);  // the bar's glide
    double duration = ui->player()->avPlayerItem()->duration();
    EXPECT_NEAR(ui->progressView->frame().size.width, track * 2.0 / duration, 1e-6);
    EXPECT_EQ(ui->curTimeLabel->text(), "00:02");

    ui->showControlBtnClick();
    EXPECT_FALSE(ui->controlView->isHidden());
    advance(IWPlayerInterface::kAutoHideDelay);
    EXPECT_TRUE(ui->controlView->isHidden());  // still playing: it hides again

    ui->playBtnClick();  // paused: the bar stays
    EXPECT_FALSE(ui->controlView->isHidden());
    ui->showControlBtnClick();
    advance(IWPlayerInterface::kAutoHideDelay);
    EXPECT_FALSE(ui->controlView->isHidden());

    ui->enterNormal();
    int before = 0;
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        IWPlayerProgressChangedNotification, nullptr, [&](auto&) { ++before; });
    double width = ui->progressView->frame().size.width;
    ui->player()->resume();
    playFor(1.0);
    advance(1s);
    EXPECT_GT(before, 0);
    EXPECT_DOUBLE_EQ(ui->progressView->frame().size.width, width);  // no longer followed
}

}  // namespace
}  // namespace jvtest
