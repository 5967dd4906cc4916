/*
 * Turns mono 16-bit samples into MP3 bytes through FFmpeg's libmp3lame encoder. It opens an
 * encoder context and cuts the samples into frames of the encoder's size. It sends each frame and
 * appends every packet that comes back, then a final flush collects what the encoder still holds.
 * Each FFmpeg object is owned by a unique_ptr with its free function, so an early failure return
 * releases all of them.
 */
#include "kit/media/Mp3Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kit {

namespace {

Error failure(const std::string& text) {
    return Error{"kit.media", -1, "无法编码MP3：" + text};
}

}  // namespace

Result<std::vector<uint8_t>> encodeMp3(const std::vector<int16_t>& samples, int sampleRate,
                                       int bitRate) {
    // The encoder is looked up by name, so an FFmpeg without LAME support fails here.
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec) return failure("没有MP3编码器");
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!context) return failure("无法分配编码器");
    context->sample_rate = sampleRate;
    context->sample_fmt = AV_SAMPLE_FMT_S16P;
    context->bit_rate = bitRate;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return failure("无法打开编码器");
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::vector<uint8_t> out;
    // Collects every packet that is ready now. EAGAIN (it needs more input) and EOF (it has
    // flushed everything) both end the loop as success; any other negative code is a failure.
    auto drain = [&]() -> bool {
        for (;;) {
            int r = avcodec_receive_packet(context.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    };
    // Falls back to 1152 samples, the length of one MPEG-1 Layer III frame, when the opened
    // encoder reports no frame size.
    const int perFrame = context->frame_size > 0 ? context->frame_size : 1152;
    for (size_t at = 0; at < samples.size(); at += static_cast<size_t>(perFrame)) {
        int n =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(perFrame), samples.size() - at));
        // av_frame_unref at the end of each pass frees the buffer and resets these fields, so they
        // are set again for every frame.
        frame->nb_samples = perFrame;
        frame->format = context->sample_fmt;
        frame->sample_rate = sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return failure("无法分配帧");
        // The last frame is padded with silence: 2500 samples at 1152 per frame give frames of
        // 1152, 1152, and 196 samples followed by 956 zeros.
        std::memset(frame->data[0], 0, static_cast<size_t>(perFrame) * sizeof(int16_t));
        std::memcpy(frame->data[0], samples.data() + at, static_cast<size_t>(n) * sizeof(int16_t));
        if (avcodec_send_frame(context.get(), frame.get()) < 0 || !drain())
            return failure("编码失败");
        av_frame_unref(frame.get());
    }
    // A null frame puts the encoder into flush mode, so the final drain returns the packets it
    // still holds.
    if (avcodec_send_frame(context.get(), nullptr) < 0 || !drain()) return failure("编码失败");
    return out;
}

}  // namespace kit
