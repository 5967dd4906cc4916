#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PlayerLayer.h"
#include "kit/media/UrlAsset.h"
#include "kit/media/VideoDecoder.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Window.h"
#include "tests/support/AnySizeMovie.h"
#include "tests/support/NumberedMovie.h"

using namespace std::chrono_literals;

namespace {

using namespace kit;
namespace fs = std::filesystem;

constexpr int kFps = 10;

// Where each video packet of a movie file lies, in decoding order: start and end.
std::vector<std::pair<int64_t, int64_t>> videoPackets(const fs::path& file) {
    std::vector<std::pair<int64_t, int64_t>> packets;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.string().c_str(), nullptr, nullptr) < 0) return packets;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            packets.emplace_back(packet->pos, packet->pos + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

// Where each video packet ends: which frames a file cut at some byte still holds whole.
std::vector<int64_t> videoPacketEnds(const fs::path& file) {
    std::vector<int64_t> ends;
    for (const auto& [start, end] : videoPackets(file))
        ends.push_back(end);
    return ends;
}

void scramble(std::string& bytes, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(0xFF ^ (i * 37));
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class VideoPlaybackTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = std::make_shared<Window>(Rect{0, 0, 320, 240});
    }
    void TearDown() override {
        view.reset();
        player.reset();
        item.reset();
        window.reset();
        loop().reset();
        AppTest::TearDown();
    }

    fs::path numberedMovie(const std::string& name, int frames, int rotation = 0) {
        auto file = home() / "movies" / name;
        jvtest::writeNumberedMovie(file, 160, 120, kFps, frames, rotation);
        return file;
    }

    // A player on the file, shown in a view of the window (unless told not to), ready to play.
    void open(const fs::path& file, bool inWindow = true) {
        item = PlayerItem::create(UrlAsset::create(Url::fileUrl(file.string())));
        player = Player::create(item);
        view = PlayerView::create({0, 0, 160, 120});
        view->playerLayer().setPlayer(player);
        if (inWindow) window->addSubview(view);
        ASSERT_TRUE(runUntil([&] { return item->status() != PlayerItem::Status::unknown; }));
    }

    // The number of the frame the layer shows, once the frame due now has come.
    int shownNumberWhenSettled(int expected) {
        runUntil([&] {
            auto frame = view->playerLayer().currentFrame();
            return frame && jvtest::readNumber(*frame) == expected;
        });
        auto frame = view->playerLayer().currentFrame();
        return frame ? jvtest::readNumber(*frame) : -2;
    }

    static int dueFrame(double time, int frames) {
        return std::min(frames - 1, static_cast<int>(std::floor(time * kFps + 1e-6)));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<Player> player;
    std::shared_ptr<PlayerView> view;
};

TEST_F(VideoPlaybackTest, ThePictureShowsTheFrameOfThePlaybackTime) {
    const int frames = 40;  // 4 s
    open(numberedMovie("numbered.mp4", frames));
    ASSERT_EQ(item->status(), PlayerItem::Status::readyToPlay);
    EXPECT_TRUE(item->isDecoding());
    EXPECT_EQ(shownNumberWhenSettled(0), 0) << "the first frame, before playing";

    struct Step {
        const char* name;
        std::function<void()> act;
        double time;  // where playback should then stand
    };
    const Step steps[] = {
        {"played 1.25 s", [&] { player->play(), advance(1250ms); }, 1.2},
        {"paused for 2 s", [&] { player->pause(), advance(2s); }, 1.2},
        {"sought forward", [&] { player->seekTo(3.05); }, 3.05},
        {"sought back", [&] { player->seekTo(0.75); }, 0.75},
        {"sought back to the start", [&] { player->seekTo(0); }, 0},
        {"played 0.5 s from a seek", [&] { player->seekTo(2.0), player->play(), advance(500ms); },
         2.5},
        {"played to the end", [&] { advance(3s); }, 4.0},
        {"held at the end", [&] { advance(2s); }, 4.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The clock moves playback in steps of the player's heartbeat.
        EXPECT_NEAR(item->currentTime(), step.time, 0.101);
        const int due = dueFrame(item->currentTime(), frames);
        EXPECT_EQ(shownNumberWhenSettled(due), due);
        EXPECT_NEAR(view->playerLayer().currentFrameTime(), due / double(kFps), 1e-6);
    }
    EXPECT_EQ(player->rate(), 0);
    EXPECT_GT(item->decoder()->framesDropped(), 0) << "late frames are dropped, not converted";
}

TEST_F(VideoPlaybackTest, OnlyAShownLayerDecodesAndTheWorkerStopsWithTheItem) {
    open(numberedMovie("numbered.mp4", 20), /*inWindow=*/false);
    ASSERT_EQ(item->status(), PlayerItem::Status::readyToPlay);
    player->play();
    advance(500ms);
    runUntilIdle();
    EXPECT_FALSE(item->isDecoding());
    EXPECT_FALSE(view->playerLayer().isReadyForDisplay());

    window->addSubview(view);
    EXPECT_TRUE(item->isDecoding());
    EXPECT_EQ(shownNumberWhenSettled(5), 5);

    // Out of the window: the worker stops, the picture stays.
    view->removeFromSuperview();
    EXPECT_FALSE(item->isDecoding());
    advance(500ms);
    EXPECT_EQ(shownNumberWhenSettled(5), 5);

    // Back in: it picks up where playback stands.
    window->addSubview(view);
    EXPECT_EQ(shownNumberWhenSettled(10), 10);

    // A view that shrinks gets smaller pictures from the same worker (pixels: points x 2).
    const VideoDecoder* worker = item->decoder();
    view->setFrame({0, 0, 40, 30});
    EXPECT_EQ(item->decoder(), worker);
    advance(1s);
    ASSERT_TRUE(runUntil([&] {
        auto frame = view->playerLayer().currentFrame();
        return frame && frame->pixelWidth() == 80 && frame->pixelHeight() == 60;
    }));
    EXPECT_EQ(shownNumberWhenSettled(20 - 1), 19) << "the end of the 2 s movie";

    // A view with no area shows nothing, so nothing is decoded for it.
    view->setFrame({0, 0, 0, 0});
    EXPECT_FALSE(item->isDecoding());
    view->setFrame({0, 0, 160, 120});
    EXPECT_TRUE(item->isDecoding());

    player->replaceCurrentItem(nullptr);
    EXPECT_FALSE(item->isDecoding());
}

TEST_F(VideoPlaybackTest, AFrameThatFailsToDecodeIsSkippedUntilTheNextKeyFrame) {
    const int frames = 30;
    auto file = numberedMovie("damaged.mp4", frames);
    auto ends = videoPacketEnds(file);
    ASSERT_EQ(ends.size(), static_cast<size_t>(frames));
    // Frame 13 (a key frame every 10) is scrambled: 13 to 19 cannot be trusted, 20 is whole.
    auto bytes = readAll(file);
    scramble(bytes, ends[12], ends[13]);
    writeAll(file, bytes);

    open(file);
    struct Case {
        double at;
        int shown;
    };
    const Case cases[] = {{1.25, 12}, {1.65, 12}, {2.05, 20}, {2.55, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        player->seekTo(c.at);
        // Shown once the seek has settled: the frame queued behind it has come.
        EXPECT_EQ(shownNumberWhenSettled(c.shown), c.shown);
    }
    EXPECT_EQ(item->status(), PlayerItem::Status::readyToPlay);
}

TEST_F(VideoPlaybackTest, AMovieCutInTheMiddleShowsItsFramesUpToTheCutThenFails) {
    const int frames = 40;
    auto file = numberedMovie("cut.mp4", frames);
    auto ends = videoPacketEnds(file);
    ASSERT_EQ(ends.size(), static_cast<size_t>(frames));
    auto bytes = readAll(file);
    const int64_t cut = (ends[24] + ends[25]) / 2;  // inside frame 25
    writeAll(file, bytes.substr(0, static_cast<size_t>(cut)));
    int lastWhole = 0;
    while (lastWhole + 1 < frames && ends[lastWhole + 1] <= cut)
        ++lastWhole;

    open(file);
    ASSERT_EQ(item->status(), PlayerItem::Status::readyToPlay);
    player->play();
    advance(1s);
    EXPECT_EQ(shownNumberWhenSettled(10), 10);
    advance(2s);
    ASSERT_TRUE(runUntil([&] { return item->status() == PlayerItem::Status::failed; }));
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->domain, "kit.media");
    EXPECT_NE(item->error()->description.find("中断"), std::string::npos)
        << item->error()->description;
    EXPECT_EQ(player->rate(), 0) << "a failed item stops its player";
    EXPECT_EQ(shownNumberWhenSettled(lastWhole), lastWhole) << "the last whole frame is held";
    EXPECT_FALSE(item->isDecoding());
}

TEST_F(VideoPlaybackTest, AVideoTrackThatCannotBeDecodedFailsTheItem) {
    auto file = numberedMovie("noise.mp4", 10);
    auto bytes = readAll(file);
    // Every picture of the track is noise; the boxes that describe it are whole.
    for (const auto& [start, end] : videoPackets(file))
        scramble(bytes, start, end);
    writeAll(file, bytes);

    // Not shown yet, so nothing is decoded: the item stays ready, its boxes read fine. Shown,
    // it fails as its pictures are decoded.
    open(file, /*inWindow=*/false);
    ASSERT_EQ(item->status(), PlayerItem::Status::readyToPlay);
    runUntilIdle();
    ASSERT_EQ(item->status(), PlayerItem::Status::readyToPlay);
    window->addSubview(view);
    player->play();
    ASSERT_TRUE(runUntil([&] { return item->status() == PlayerItem::Status::failed; }));
    EXPECT_EQ(item->asset()->status(), UrlAsset::Status::loaded);
    ASSERT_TRUE(item->error());
    EXPECT_NE(item->error()->description.find("无法解码视频"), std::string::npos);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_FALSE(view->playerLayer().isReadyForDisplay());
}

TEST_F(VideoPlaybackTest, FailWithErrorStopsThePlayerAndTheWorker) {
    open(numberedMovie("numbered.mp4", 20));
    player->play();
    advance(300ms);
    ASSERT_TRUE(item->isDecoding());
    item->failWithError(Error{"test", 7, "gone"});
    EXPECT_EQ(item->status(), PlayerItem::Status::failed);
    EXPECT_EQ(item->error()->code, 7);
    EXPECT_FALSE(item->isDecoding());
    EXPECT_EQ(player->rate(), 0);
}

}  // namespace

namespace {

// What a decoder's worker reports, for a test on the other side of its thread.
struct WorkerNews {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> asked;
    int ready = 0;
    std::optional<kit::Error> failure;

    kit::VideoDecoder::Callbacks callbacks() {
        kit::VideoDecoder::Callbacks c;
        c.framesReady = [this] { tell([&] { ++ready; }); };
        c.needBytes = [this](int64_t offset) { tell([&] { asked.push_back(offset); }); };
        c.failed = [this](kit::Error error) { tell([&] { failure = error; }); };
        return c;
    }
    void tell(const std::function<void()>& change) {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
    // Also looks again now and then: some states of the worker (parked) come with no news.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST(VideoDecoderTest, StreamedBytesAreAskedForWhereTheyEndAndDecodedAsTheyCome) {
    kit::testing::TempDir dir;
    const auto file = dir.path() / "numbered.mp4";
    jvtest::writeNumberedMovie(file, 160, 120, kFps, 20);
    const std::string bytes = readAll(file);
    const auto half = static_cast<int64_t>(bytes.size() / 2);

    WorkerNews news;
    kit::VideoDecoder decoder({{}, static_cast<int64_t>(bytes.size())}, news.callbacks(), 0, 160,
                              120);
    // Nothing has come: the worker asks for the start and waits, the picture at time 0.
    ASSERT_TRUE(news.waitFor([&] { return !news.asked.empty(); }));
    EXPECT_EQ(news.asked.front(), 0);
    EXPECT_TRUE(decoder.isWaitingForBytes());
    EXPECT_EQ(decoder.decodedUpTo(), 0);

    // The first half: frames come (taken as they do, as the player would), then it asks for
    // exactly the first byte still missing, with the newest frame handed over.
    std::optional<kit::VideoFrame> newest;
    auto drain = [&] {
        news.mutex.unlock();
        while (auto f = decoder.take(INFINITY))
            newest = f;
        news.mutex.lock();
    };
    decoder.addBytes(0, std::string_view(bytes).substr(0, static_cast<size_t>(half)));
    ASSERT_TRUE(news.waitFor([&] {
        drain();
        return news.asked.back() == half && newest &&
               std::abs(newest->time - decoder.decodedUpTo()) < 1e-6;
    }));
    EXPECT_TRUE(decoder.isWaitingForBytes());
    EXPECT_GT(newest->time, 0.3);
    EXPECT_LT(newest->time, 1.9);
    EXPECT_EQ(jvtest::readNumber(*newest->image),
              static_cast<int>(std::lround(newest->time * kFps)));

    // The rest: it reads on to the end, and the last frame is there.
    decoder.addBytes(half, std::string_view(bytes).substr(static_cast<size_t>(half)));
    ASSERT_TRUE(news.waitFor([&] {
        drain();
        return decoder.reachedEnd() && std::abs(newest->time - 1.9) < 1e-6;
    }));
    EXPECT_FALSE(decoder.isWaitingForBytes());
    EXPECT_EQ(jvtest::readNumber(*newest->image), 19);
    EXPECT_FALSE(news.failure);
}

TEST(VideoDecoderTest, AStreamedMovieStartedLaterOpensFirstThenShowsTheFrameOfItsStart) {
    // A player restarts its decoding at the current time when its view moves (full screen and
    // back); on streamed bytes the opening must not be cut short by that start.
    kit::testing::TempDir dir;
    const auto file = dir.path() / "numbered.mp4";
    jvtest::writeNumberedMovie(file, 160, 120, kFps, 20);
    const std::string bytes = readAll(file);

    WorkerNews news;
    kit::VideoDecoder decoder({{}, static_cast<int64_t>(bytes.size())}, news.callbacks(), 1.0, 160,
                              120);
    ASSERT_TRUE(news.waitFor([&] { return !news.asked.empty() || news.failure; }));
    EXPECT_FALSE(news.failure) << news.failure->description;
    decoder.addBytes(0, bytes);
    std::optional<kit::VideoFrame> first;
    ASSERT_TRUE(news.waitFor([&] {
        news.mutex.unlock();
        first = decoder.take(1.0);
        news.mutex.lock();
        return first.has_value() || news.failure.has_value();
    }));
    ASSERT_FALSE(news.failure) << news.failure->description;
    EXPECT_NEAR(first->time, 1.0, 1e-6);
    EXPECT_EQ(jvtest::readNumber(*first->image), 10);
}

TEST(VideoDecoderTest, AWorkerThatNobodyTakesFromParksWithItsQueueFullAtMost) {
    // A decoder that hands frames out a few behind, and its last few all at once at the end.
    kit::testing::TempDir dir;
    const auto file = dir.path() / "reordered.mp4";
    constexpr int kFrames = 12;
    ASSERT_NO_FATAL_FAILURE(jvtest::writeAnySizeMovie(file, 160, 120, kFrames, 0, 2));
    const std::string bytes = readAll(file);
    const auto length = static_cast<int64_t>(bytes.size());
    // Started at each of these times the worker meets the end with its queue empty, part full or
    // full, and whichever it is the end must not overfill it.
    for (const bool streamed : {false, true}) {
        for (const kit::MediaSeconds startAt : {0.0, 0.25, 0.45, 0.55, 0.65, 0.75, 0.85, 1.05}) {
            SCOPED_TRACE(std::string(streamed ? "streamed" : "a file") + " from " +
                         std::to_string(startAt));
            WorkerNews news;
            kit::VideoDecoder decoder(streamed ? kit::VideoDecoder::Source{{}, length}
                                               : kit::VideoDecoder::Source{file, 0},
                                      news.callbacks(), startAt, 160, 120);
            // Streamed bytes come a piece at a time as the worker asks: every wait for them
            // hands over the frame in hand.
            auto handBytes = [&](int64_t most) {
                if (news.asked.empty()) return;
                const int64_t at = news.asked.back();
                news.asked.clear();
                const auto n = static_cast<size_t>(std::min(most, length - at));
                decoder.addBytes(at, std::string_view(bytes).substr(static_cast<size_t>(at), n));
            };
            ASSERT_TRUE(news.waitFor([&] {
                handBytes(4096);
                return decoder.isParked();
            }));
            EXPECT_LE(decoder.queuedFrames(), kit::VideoDecoder::kQueuedFrames);
            EXPECT_FALSE(news.failure);

            // Taking what is due as time goes on lets it run to the end: each frame once, in
            // order, the last one too.
            // Whenever it parks again, its queue holds no more than the limit.
            std::vector<int> taken;
            kit::MediaSeconds now = startAt;
            size_t mostWhenParked = 0;
            ASSERT_TRUE(news.waitFor([&] {
                handBytes(length);
                const bool parked = decoder.isParked();
                if (parked) mostWhenParked = std::max(mostWhenParked, decoder.queuedFrames());
                while (auto frame = decoder.take(now)) {
                    taken.push_back(jvtest::readNumber(*frame->image));
                }
                if (parked) now += 0.1;
                return parked && decoder.reachedEnd() && !taken.empty() &&
                       taken.back() == kFrames - 1;
            }));
            EXPECT_LE(mostWhenParked, kit::VideoDecoder::kQueuedFrames);
            EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
            EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
        }
    }
}

TEST(VideoDecoderTest, FramesOfAnySizeAreConvertedWholeAtTheirOwnSizeAndScaled) {
    kit::testing::TempDir dir;
    constexpr int kNumber = 0xA5;  // bands on and off: a picture with its rows mixed reads wrong
    for (const auto movie : jvtest::kAwkwardSizes) {
        const auto name = std::to_string(movie.width) + "x" + std::to_string(movie.height);
        const auto file = dir.path() / (name + ".mp4");
        ASSERT_NO_FATAL_FAILURE(
            jvtest::writeAnySizeMovie(file, movie.width, movie.height, 2, kNumber));
        const jvtest::PixelSize outputs[] = {
            movie,
            {std::max(1, movie.width / 2), std::max(1, movie.height / 2)},
            {std::max(1, movie.width * 2 / 3 + 1), std::max(1, movie.height * 3 / 5 + 1)},
            {1, 1},
            {movie.width + 13, movie.height + 7},
        };
        for (const auto out : outputs) {
            SCOPED_TRACE(name + " drawn at " + std::to_string(out.width) + "x" +
                         std::to_string(out.height));
            WorkerNews news;
            kit::VideoDecoder decoder({file, 0}, news.callbacks(), 0, out.width, out.height);
            std::optional<kit::VideoFrame> first;
            ASSERT_TRUE(news.waitFor([&] {
                news.mutex.unlock();
                first = decoder.take(0);
                news.mutex.lock();
                return first.has_value() || news.failure.has_value();
            }));
            ASSERT_FALSE(news.failure) << news.failure->description;
            EXPECT_EQ(first->time, 0);
            ASSERT_EQ(first->image->pixelWidth(), out.width);
            ASSERT_EQ(first->image->pixelHeight(), out.height);
            EXPECT_TRUE(jvtest::everyPixelOpaque(*first->image));
            if (out.width >= 64 && out.height >= 16 && movie.width >= 64 && movie.height >= 16) {
                EXPECT_EQ(jvtest::readNumber(*first->image), kNumber);
            }
        }
    }
}

}  // namespace
