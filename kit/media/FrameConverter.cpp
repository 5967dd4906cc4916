/*
 * Every conversion goes through one RGBA staging frame that FFmpeg lays out itself, so the scaler
 * only touches memory with FFmpeg's row alignment and end padding. toRgba scales into the staging
 * frame and then copies the rows out without their padding; fromRgba copies rows in and then
 * scales out. The staging frame and the scaler persist between calls and are rebuilt only when the
 * size or formats change.
 */
#include "kit/media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace kit {

FrameConverter::~FrameConverter() {
    if (scaler_) sws_freeContext(scaler_);
    av_frame_free(&staging_);
}

bool FrameConverter::stage(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Same size as last time: the buffer is reused as it is, its padding already zeroed.
    if (staging_ && staging_->width == width && staging_->height == height) return true;
    av_frame_free(&staging_);
    staging_ = av_frame_alloc();
    if (!staging_) return false;
    staging_->format = AV_PIX_FMT_RGBA;
    staging_->width = width;
    staging_->height = height;
    // Alignment 0: FFmpeg picks the one its vector code needs and pads the buffer's end.
    if (av_frame_get_buffer(staging_, 0) < 0) {
        // Freeing nulls the pointer, so the next call allocates afresh instead of reusing a frame
        // without pixels.
        av_frame_free(&staging_);
        return false;
    }
    // The vector code reads the padding too; what it finds there is never used, but is defined.
    for (AVBufferRef* buffer : staging_->buf) {
        if (buffer) std::memset(buffer->data, 0, buffer->size);
    }
    return true;
}

bool FrameConverter::toRgba(const AVFrame& from, int width, int height, uint8_t* out) {
    if (from.width <= 0 || from.height <= 0 || !stage(width, height)) return false;
    // The scaler is reused when source size, format and target are unchanged; otherwise it is
    // replaced.
    scaler_ = sws_getCachedContext(scaler_, from.width, from.height,
                                   static_cast<AVPixelFormat>(from.format), width, height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    if (sws_scale(scaler_, from.data, from.linesize, 0, from.height, staging_->data,
                  staging_->linesize) <= 0)
        return false;
    // The packed row leaves out the staging stride's padding: at width 3 a row is 12 bytes,
    // whatever linesize holds.
    const auto row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(out + row * y,
                    staging_->data[0] + static_cast<ptrdiff_t>(y) * staging_->linesize[0], row);
    return true;
}

bool FrameConverter::fromRgba(const uint8_t* rgba, int width, int height, AVFrame& into) {
    if (!stage(width, height)) return false;
    const auto row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(staging_->data[0] + static_cast<ptrdiff_t>(y) * staging_->linesize[0],
                    rgba + row * y, row);
    // This scaler also resizes: the packed picture is stretched to the frame's own width and
    // height.
    scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_RGBA, into.width, into.height,
                                   static_cast<AVPixelFormat>(into.format), SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
    if (!scaler_) return false;
    return sws_scale(scaler_, staging_->data, staging_->linesize, 0, height, into.data,
                     into.linesize) > 0;
}

}  // namespace kit
