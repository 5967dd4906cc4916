// Ten seconds of 640x480 video at 30 frames a second played through the player (the item's
// decoding worker, the conversion to RGBA at the layer's size, the hand-over to the player
// layer on the main loop, every frame shown) against FFmpeg decoding and converting the same
// frames directly, in the same run. Prints the player's time as a multiple of the direct
// decoding (goal: within 1.25x) and the peak resident memory it needs above the direct run
// (goal: under 48 MiB). --smoke: one short run on a tiny movie; exits non-zero when a side did
// not show every frame.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ResidentMemory.h"
#include "Stopwatch.h"
#include "kit/base/Paths.h"
#include "kit/image/Image.h"
#include "kit/media/CaptureTestPicture.h"
#include "kit/media/MovieWriter.h"
#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PlayerLayer.h"
#include "kit/media/UrlAsset.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFps = 30;

struct Sizes {
    int width;
    int height;
    int frames;
    int runs;
};

// The direct side: every frame decoded and converted to RGBA in a picture of its own, as the
// player hands each frame over. Returns the frames converted.
int decodeDirectly(const fs::path& movie, int width, int height) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, movie.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 1;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    int converted = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), width, height,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            auto picture = std::make_shared<kit::Image>(width, height);
            uint8_t* dst[1] = {picture->bytes().data()};
            const int stride[1] = {width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
            benchmark::DoNotOptimize(picture->bytes().data());
            ++converted;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(codec, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return converted;
}

// The player's side: a layer of the movie's size (in pixels) in a window; the play position
// moves one frame at a time and each frame is waited for in the layer. Returns the frames shown.
int playThroughPlayer(const fs::path& movie, const Sizes& s) {
    auto& loop = kit::RunLoop::main();
    const double scale = kit::Screen::main().scale();
    auto window = std::make_shared<kit::Window>(kit::Rect{0, 0, 1000, 1000});
    auto item = kit::PlayerItem::create(kit::UrlAsset::create(kit::Url::fileUrl(movie.string())));
    auto player = kit::Player::create(item);
    auto view = kit::PlayerView::create({0, 0, s.width / scale, s.height / scale});
    view->playerLayer().setPlayer(player);
    window->addSubview(view);
    if (!loop.runUntil([&] { return item->status() != kit::PlayerItem::Status::unknown; },
                       std::chrono::seconds(10)))
        return 0;
    int shown = 0;
    for (int n = 0; n < s.frames; ++n) {
        const double time = static_cast<double>(n) / kFps;
        item->setCurrentTime(time);
        const auto& layer = view->playerLayer();
        if (!loop.runUntil(
                [&] {
                    return layer.isReadyForDisplay() &&
                           std::abs(layer.currentFrameTime() - time) < 1e-6;
                },
                std::chrono::seconds(10)))
            break;
        ++shown;
    }
    player->replaceCurrentItem(nullptr);
    loop.runUntilIdle();
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const Sizes s = smoke ? Sizes{160, 120, kFps, 1} : Sizes{640, 480, 10 * kFps, 9};
    auto home = fs::temp_directory_path() / ("jorvista-bench-decode-" + std::to_string(getpid()));
    fs::create_directories(home);
    kit::Paths::setHome(home);
    auto clock = std::make_shared<kit::ManualClock>();
    kit::setClock(clock);

    const fs::path movie = home / "movie.mp4";
    kit::MovieWriter::Options options;
    options.width = s.width;
    options.height = s.height;
    options.framesPerSecond = kFps;
    options.bitRate = 2000000;
    auto written = kit::writeMovie(movie, options, s.frames, [&](int n) {
        return kit::captureTestPicture(s.width, s.height, kit::CaptureDevicePosition::back, n,
                                       static_cast<double>(n) / kFps);
    });
    if (!written) {
        std::cerr << "cannot write the movie: " << written.error() << "\n";
        return 1;
    }
    // One of each first, so the file sits in the page cache and the code is warm for both.
    decodeDirectly(movie, s.width, s.height);
    playThroughPlayer(movie, s);

    std::vector<double> direct, played;
    long directPeak = 0, playerPeak = 0;
    bool complete = true;
    for (int i = 0; i < s.runs; ++i) {
        jvbench::resetPeak();
        long before = jvbench::statusKiB("VmRSS");
        auto start = std::chrono::steady_clock::now();
        const int decoded = decodeDirectly(movie, s.width, s.height);
        direct.push_back(msSince(start));
        directPeak = std::max(directPeak, jvbench::statusKiB("VmHWM") - before);

        jvbench::resetPeak();
        before = jvbench::statusKiB("VmRSS");
        start = std::chrono::steady_clock::now();
        const int shown = playThroughPlayer(movie, s);
        played.push_back(msSince(start));
        playerPeak = std::max(playerPeak, jvbench::statusKiB("VmHWM") - before);
        if (decoded != s.frames || shown != s.frames) {
            std::fprintf(stderr, "run %d: decoded %d, shown %d of %d frames\n", i, decoded, shown,
                         s.frames);
            complete = false;
        }
    }
    kit::RunLoop::main().reset();
    fs::remove_all(home);

    const double d = median(direct), p = median(played);
    std::printf("%d frames of %dx%d at %d fps, %d runs each, medians\n", s.frames, s.width,
                s.height, kFps, s.runs);
    std::printf("FFmpeg decoding and converting directly   %8.1f ms   peak +%ld KiB\n", d,
                directPeak);
    std::printf("the player: worker, conversion, layer     %8.1f ms   peak +%ld KiB\n", p,
                playerPeak);
    std::printf("time ratio player/direct: %.2f (goal within 1.25)\n", p / d);
    std::printf("memory above the direct run: %.1f MiB (goal under 48)\n",
                (playerPeak - directPeak) / 1024.0);
    std::printf("every frame shown: %s\n", complete ? "yes" : "NO");
    return complete ? 0 : 1;
}
