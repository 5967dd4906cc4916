/*
 * Opens a movie with MovieInput and picks its best video stream, then either reports its stored
 * size, rotation and duration or decodes its first picture. The rotation comes from the stream's
 * display matrix, whose angle FFmpeg gives counterclockwise, so it is negated and folded into
 * 0..359. The first picture is decoded on one thread, converted to RGBA at its own size by
 * FrameConverter and then turned by that angle.
 */
#include "kit/media/FrameGrabber.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <memory>

#include "kit/media/FrameConverter.h"
#include "kit/media/MovieInput.h"

namespace kit {

namespace {

bool openVideo(const std::filesystem::path& file, MovieInput& in) {
    if (!in.open(file)) return false;
    // Negative when the file has no video stream, which makes both readers give up.
    in.streamIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return in.streamIndex >= 0;
}

int clockwiseRotation(const AVStream* stream) {
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!data) return 0;
    double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
    if (std::isnan(ccw)) return 0;
    int cw = static_cast<int>(std::lround(-ccw));
    // Folds any angle into 0..359: a matrix angle of 90 gives cw -90, then (-90 % 360 + 360) % 360
    // = 270.
    return ((cw % 360) + 360) % 360;
}

}  // namespace

std::optional<MovieInfo> readMovieInfo(const std::filesystem::path& file) {
    MovieInput in;
    if (!openVideo(file, in)) return std::nullopt;
    const AVStream* st = in.format->streams[in.streamIndex];
    MovieInfo info;
    info.width = st->codecpar->width;
    info.height = st->codecpar->height;
    info.rotationDegrees = clockwiseRotation(st);
    // The container duration counts AV_TIME_BASE units (microseconds): 2500000 gives 2.5 seconds.
    // Without one, the stream's own tick count times its time base is used; failing both, duration
    // stays 0.
    if (in.format->duration > 0)
        info.duration = static_cast<double>(in.format->duration) / AV_TIME_BASE;
    else if (st->duration > 0)
        info.duration = st->duration * av_q2d(st->time_base);
    return info;
}

std::optional<RgbaFrame> copyFirstFrame(const std::filesystem::path& file) {
    MovieInput in;
    if (!openVideo(file, in)) return std::nullopt;
    AVStream* st = in.format->streams[in.streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) return std::nullopt;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(decoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    if (!codec || !frame || !packet) return std::nullopt;
    if (avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) return std::nullopt;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return std::nullopt;

    bool got = false;
    bool flushing = false;
    // A frame is asked for first and a packet read only on EAGAIN. Once the file ends, the flush
    // signal is sent once; any other error, or EAGAIN while flushing, means no picture.
    while (!got) {
        int rc = avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0) {
            got = true;
            break;
        }
        if (rc != AVERROR(EAGAIN) || flushing) return std::nullopt;
        rc = av_read_frame(in.format, packet.get());
        if (rc < 0) {
            flushing = true;
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        // Packets of other streams, such as sound, are discarded.
        if (packet->stream_index == in.streamIndex) avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
    }

    RgbaFrame out;
    // The size is taken from the decoded frame, not the stream parameters, since that is what the
    // converter receives.
    out.width = frame->width;
    out.height = frame->height;
    if (out.width <= 0 || out.height <= 0) return std::nullopt;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    FrameConverter converter;
    if (!converter.toRgba(*frame, out.width, out.height, out.pixels.data())) return std::nullopt;
    return rotatedClockwise(out, clockwiseRotation(st));
}

}  // namespace kit
