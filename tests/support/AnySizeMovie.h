#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>

#include "kit/image/Image.h"
#include "tests/support/NumberedMovie.h"

namespace jvtest {

struct PixelSize {
    int width;
    int height;
};

// Sizes the colour converter's vector code does not divide (odd, even but not a multiple of 16,
// 32 or 64), down to a single pixel, with a few common ones beside them.
inline constexpr PixelSize kAwkwardSizes[] = {
    {1, 1},   {1, 9},     {9, 1},     {2, 2},    {3, 5},      {6, 4},    {17, 9},
    {31, 33}, {34, 18},   {65, 47},   {96, 54},  {120, 90},   {121, 67}, {160, 120},
    {200, 2}, {360, 240}, {362, 203}, {641, 17}, {720, 1280},
};

// Whether every pixel of the picture was written: the image starts transparent and the
// converter writes opaque pixels.
inline bool everyPixelOpaque(const kit::Image& image) {
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixel(x, y).a != 255) return false;
        }
    }
    return true;
}
inline bool everyPixelOpaque(const kit::RgbaFrame& frame) {
    for (size_t i = 3; i < frame.pixels.size(); i += 4) {
        if (frame.pixels[i] != 255) return false;
    }
    return !frame.empty();
}

// A movie of numbered grey frames (numberedPicture's bands, its strip grey too) at 10 frames a
// second, at any size, odd ones and a single pixel included, which the app's own writer
// refuses. Written straight in YUV so that making it converts nothing: the conversions under
// test are the only ones. With bidirectional frames (H.264, as cameras and servers make it; even
// sizes only) a decoder hands frames out a few behind, and the last few all at once at the end.
// movieFlags go to the MP4 muxer as its "movflags" (fragmented forms, for one).
inline void writeAnySizeMovie(const std::filesystem::path& file, int width, int height, int frames,
                              int firstNumber, int bidirectionalFrames = 0,
                              const std::string& movieFlags = "") {
    std::filesystem::create_directories(file.parent_path());
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, "mp4", file.string().c_str()), 0);
    const AVCodec* encoder = bidirectionalFrames > 0 ? avcodec_find_encoder_by_name("libx264")
                                                     : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    ASSERT_NE(encoder, nullptr);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto release = [&] {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    };
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, 10};
    codec->framerate = AVRational{10, 1};
    codec->bit_rate = 1000000;
    codec->gop_size = 10;
    codec->max_b_frames = bidirectionalFrames;
    codec->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    stream->time_base = codec->time_base;
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    AVDictionary* muxerOptions = nullptr;
    if (!movieFlags.empty()) av_dict_set(&muxerOptions, "movflags", movieFlags.c_str(), 0);
    ok = ok && av_frame_get_buffer(frame, 0) >= 0 &&
         avio_open(&format->pb, file.string().c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(format, &muxerOptions) >= 0;
    ok = ok && av_dict_count(muxerOptions) == 0;  // every flag was taken
    av_dict_free(&muxerOptions);
    auto drain = [&](AVFrame* input) {
        if (avcodec_send_frame(codec, input) < 0) return false;
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            if (packet->duration <= 0) packet->duration = 1;  // else the last frame is cut off
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    };
    for (int n = 0; ok && n < frames; ++n) {
        ok = av_frame_make_writable(frame) >= 0;
        const kit::RgbaFrame picture = numberedPicture(width, height, firstNumber + n);
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = picture.pixel(x, y);
                frame->data[0][y * frame->linesize[0] + x] =
                    static_cast<uint8_t>(16 + kit::lumaOf(p[0], p[1], p[2]) * 219 / 255);
            }
        }
        for (int plane = 1; ok && plane < 3; ++plane) {
            for (int y = 0; y < (height + 1) / 2; ++y) {
                for (int x = 0; x < (width + 1) / 2; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] = 128;
            }
        }
        frame->pts = n;
        ok = ok && drain(frame);
    }
    ok = ok && drain(nullptr) && av_write_trailer(format) >= 0;
    release();
    ASSERT_TRUE(ok) << "cannot write a " << width << "x" << height << " movie";
}

}  // namespace jvtest
