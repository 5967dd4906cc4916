/*
 * Plays the first feed show's video and music in a standalone player over the feed, outside its
 * detail screen. Two requests run one after the other through the HTTP service: the show's detail
 * for the video key and music, then the video's signed address. Each request's callback stores its
 * answer and sets a flag that the run loop is turned until. The player view is added to the
 * window, played, tapped twice, and followed on the clip's own clock to one and then two seconds,
 * with the music expected to take the video's state. IWTourPlayedOn, which other legs use for
 * their own "played on" checks, is also defined here.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "config/IWConfig.h"
#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "net/IWHttpService.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWIndexViewController.h"

namespace {

// The feed at the bottom of the root navigation, or null when the root is not a navigation, the
// stack is empty or the bottom controller is not the feed.
std::shared_ptr<IWIndexViewController> playerLegFeed(const std::shared_ptr<kit::Window>& window) {
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<IWIndexViewController>(nav->viewControllers().front());
}

// snprintf truncates anything past 159 characters; the state is printed as its integer value.
std::string describe(const IWPlayer& player) {
    char text[160];
    std::snprintf(text, sizeof text, "state %lld, progress %.2f, loaded %.2f",
                  static_cast<long long>(player.state()), player.progress(),
                  player.loadedProgress());
    return text;
}

}  // namespace

bool IWTourPlayedOn(const IWPlayer& player, double seconds) {
    const auto& item = player.avPlayerItem();
    // Both clocks must have moved: the item's current time has reached the given seconds and the
    // layer shows a frame later than zero.
    return item && item->currentTime() >= seconds && player.playerLayer().currentFrameTime() > 0;
}

bool IWTourPlayerLeg(IWTourContext& ctx) {
    auto feed = playerLegFeed(ctx.window);
    // The show id is optional in the row, so a first row without one ends the leg as well.
    if (!feed || feed->dataAry().empty() || !feed->dataAry().front().show_id)
        return ctx.fail("the feed has no show to play");
    auto& loop = *ctx.loop;
    const int64_t showId = *feed->dataAry().front().show_id;

    // The show's video key and music, then the signed address of the video.
    std::optional<IWRespJorvShowDetail> detail;
    bool answered = false;
    IWHttpService::sharedInstance().getJorvShowDetail(
        showId, [&](std::optional<IWRespJorvShowDetail> model, std::optional<kit::Error>) {
            detail = std::move(model);
            answered = true;
        });
    // Fails on a timeout, a missing answer or an answer without a video key; the error the
    // callback receives is not read.
    if (!loop.runUntil([&] { return answered; }, ctx.stepTimeout) || !detail || !detail->video)
        return ctx.fail("the first show's detail did not come");
    std::optional<std::string> signedUrl;
    // Reset before the second request, or the wait below would end at once on the first request's
    // flag.
    answered = false;
    IWHttpService::sharedInstance().getPrivateDownUrl(
        IWConfig::secondaryMediaHost() + *detail->video,
        [&](std::optional<std::string> url, std::optional<kit::Error>) {
            signedUrl = std::move(url);
            answered = true;
        });
    if (!loop.runUntil([&] { return answered; }, ctx.stepTimeout) || !signedUrl)
        return ctx.fail("the video's signed address did not come");
    auto video = kit::Url::parse(*signedUrl);
    std::optional<kit::Url> music;
    // Music is optional; without a background url the player gets no music.
    if (detail->bk_url) music = kit::Url::parse(IWConfig::primaryMediaHost() + *detail->bk_url);

    // The show detail screen's player, over the top of the feed.
    auto ui = IWPlayerInterface::create({0, 64, 375, 211});
    ctx.window->addSubview(ui);
    ui->play(video, music);
    // The player is taken once here and followed for the rest of the leg.
    auto player = ui->player();
    if (!ctx.reach("the first show's video streams in, loaded but not started", [&] {
            auto item = player->avPlayerItem();
            return item && item->status() == kit::PlayerItem::Status::readyToPlay;
        }))
        return false;
    // A never-started player pauses on the first tap and plays on the second.
    kit::TouchInjector::tap(*player);
    kit::TouchInjector::tap(*player);
    auto musicState = [&] {
        auto audio = ui->audioPlay();
        if (!audio) return std::string();
        return std::string(", music ") +
               (audio->state() == kit::AudioPlayerState::playing ? "playing" : "not playing");
    };
    // Moments of the clip's own clock (it waits where the bytes have not come): a second in,
    // then two, where the two-second clip ends and the player stops.
    for (int second = 1; second <= 2; ++second) {
        const std::string moment = second == 1 ? "one second in" : "two seconds in";
        if (!loop.runUntil(
                [&] {
                    auto item = player->avPlayerItem();
                    // The wait also ends when the item is gone or the player has left playing. At
                    // two seconds the clip ends and the player stops, which ends the wait instead
                    // of letting it time out.
                    return !item || player->state() != IWPlayer::kStatePlaying ||
                           item->currentTime() >= second;
                },
                ctx.stepTimeout))
            return ctx.notReached(moment, describe(*player));
        // The music follows on its own thread: it takes the video's state.
        loop.runUntil(
            [&] {
                auto audio = ui->audioPlay();
                // No audio player passes; otherwise the music's playing state must match the
                // video's.
                return !audio || (audio->state() == kit::AudioPlayerState::playing) ==
                                     (player->state() == IWPlayer::kStatePlaying);
            },
            ctx.stepTimeout);
        // The second print adds the clip's length, formatted by the interface from the item's
        // duration.
        ctx.print(second == 1
                      ? "tapped twice (pause, then play), " + moment + ": " + describe(*player) +
                            musicState()
                      : moment + " (the clip is " +
                            IWPlayerInterface::playTimeChange(player->avPlayerItem()->duration()) +
                            " long): " + describe(*player) + musicState());
    }
    // Stopped and removed, so the next leg starts on the feed without the player over it.
    ui->stop();
    ctx.print("stopped: " + describe(*player));
    ui->removeFromSuperview();
    return true;
}
