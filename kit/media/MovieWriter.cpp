/*
 * Writes a movie with an MPEG-4 video track and, optionally, a mono AAC sound track into an MP4 or
 * MOV file through FFmpeg. create checks the options, sets up the muxer, encoders, frames and
 * output file and writes the header; appendFrame and appendAudio then feed the encoders, and
 * finish flushes both, writes the trailer and closes the file. Every FFmpeg object lives in one
 * State owned by the writer, whose destructor frees whatever was allocated, so an early return
 * from create leaves nothing open. Calls come from one thread at a time, as FrameConverter
 * requires.
 */
#include "kit/media/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "kit/media/FrameConverter.h"

namespace kit {

namespace {
// The text gets FFmpeg's own message when a negative code is given; without one the error's code
// is -1.
Error mediaError(const std::string& what, int code = 0) {
    std::string text = what;
    if (code < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    return Error{"kit.media", code < 0 ? code : -1, text};
}
void quietMediaLogs() {
    av_log_set_level(AV_LOG_QUIET);
}
}  // namespace

// The packet serves both encoders in turn; drainInto hands each one to the muxer before receiving
// the next.
struct MovieWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    FrameConverter converter;
    bool headerWritten = false;
    // The sound track, when there is one: samples wait here until a whole encoder frame is in.
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    std::vector<float> pendingSamples;
    int64_t audioPts = 0;

    ~State() {
        av_frame_free(&audioFrame);
        avcodec_free_context(&audio);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // The file is closed here only when finish has not closed it already, since avio_closep
        // leaves pb null.
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame (or the flush signal) and writes every packet the encoder hands back.
    int drain(AVFrame* input) { return drainInto(codec, stream, input); }

    int drainInto(AVCodecContext* encoder, AVStream* into, AVFrame* input) {
        int rc = avcodec_send_frame(encoder, input);
        if (rc < 0) return rc;
        for (;;) {
            rc = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, EOF that it is drained after the flush
            // signal; both end this round without error.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            // Every picture lasts one frame, the last one too: without its duration the track
            // would end where the last frame begins and a player would never show it.
            if (encoder == codec && packet->duration <= 0) packet->duration = 1;
            // The muxer may have changed the stream's time base when the header was written, so
            // timestamps move from encoder ticks into it.
            av_packet_rescale_ts(packet, encoder->time_base, into->time_base);
            packet->stream_index = into->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return rc;
        }
    }

    // Encodes one frame of the sound track from the front of the waiting samples; a short last
    // frame is padded with silence.
    int encodeAudioFrame(size_t count) {
        // The encoder may still hold a reference to this buffer from the previous frame; this
        // gives one that can be overwritten.
        int rc = av_frame_make_writable(audioFrame);
        if (rc < 0) return rc;
        // Mono planar float keeps every sample in plane 0.
        auto* out = reinterpret_cast<float*>(audioFrame->data[0]);
        const size_t frameSize = static_cast<size_t>(audio->frame_size);
        std::copy_n(pendingSamples.begin(), count, out);
        std::fill(out + count, out + frameSize, 0.0f);
        pendingSamples.erase(pendingSamples.begin(),
                             pendingSamples.begin() + static_cast<std::ptrdiff_t>(count));
        audioFrame->pts = audioPts;
        // The time base is one sample, so pts counts samples: with a frame size of 1024, frames
        // carry pts 0, 1024, 2048.
        audioPts += static_cast<int64_t>(frameSize);
        return drainInto(audio, audioStream, audioFrame);
    }

    int openAudio(const MovieWriter::Options& options) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!encoder) return AVERROR_ENCODER_NOT_FOUND;
        audioStream = avformat_new_stream(format, nullptr);
        audio = avcodec_alloc_context3(encoder);
        audioFrame = av_frame_alloc();
        if (!audioStream || !audio || !audioFrame) return AVERROR(ENOMEM);
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = options.audioSampleRate;
        // One channel: appendAudio takes mono samples.
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->bit_rate = options.audioBitRate;
        audio->time_base = AVRational{1, options.audioSampleRate};
        audio->thread_count = 1;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(audio, encoder, nullptr);
        if (rc < 0) return rc;
        rc = avcodec_parameters_from_context(audioStream->codecpar, audio);
        if (rc < 0) return rc;
        audioStream->time_base = audio->time_base;
        audioFrame->format = audio->sample_fmt;
        // frame_size is known only once the encoder is open, so the frame is shaped after
        // avcodec_open2.
        audioFrame->nb_samples = audio->frame_size;
        audioFrame->sample_rate = audio->sample_rate;
        rc = av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
        if (rc < 0) return rc;
        return av_frame_get_buffer(audioFrame, 0);
    }
};

MovieWriter::MovieWriter(Options options, std::unique_ptr<State> state)
    : options_(options), state_(std::move(state)) {}

MovieWriter::~MovieWriter() = default;

Result<std::unique_ptr<MovieWriter>> MovieWriter::create(const std::filesystem::path& file,
                                                         Options options) {
    // YUV 4:2:0 halves the colour planes in both directions, hence even sizes; a sample rate of 0
    // means no sound track.
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 ||
        options.framesPerSecond <= 0 || options.audioSampleRate < 0)
        return mediaError("movie size must be positive and even, frame rate positive");
    if (options.container != "mp4" && options.container != "mov")
        return mediaError("unknown container " + options.container);
    quietMediaLogs();
    auto st = std::make_unique<State>();
    const std::string path = file.string();
    int rc = avformat_alloc_output_context2(&st->format, nullptr, options.container.c_str(),
                                            path.c_str());
    if (rc < 0 || !st->format) return mediaError("cannot create an MP4 container", rc);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) return mediaError("no MPEG-4 video encoder");
    st->stream = avformat_new_stream(st->format, nullptr);
    st->codec = avcodec_alloc_context3(encoder);
    st->frame = av_frame_alloc();
    st->packet = av_packet_alloc();
    if (!st->stream || !st->codec || !st->frame || !st->packet) return mediaError("out of memory");
    st->codec->width = options.width;
    st->codec->height = options.height;
    st->codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame: pts n plays at n / framesPerSecond seconds, so frame 45 at 30 fps plays
    // at 1.5 s.
    st->codec->time_base = AVRational{1, options.framesPerSecond};
    st->codec->framerate = AVRational{options.framesPerSecond, 1};
    st->codec->bit_rate = options.bitRate;
    // A key frame every second; with no B-frames, packets leave the encoder in display order.
    st->codec->gop_size = options.framesPerSecond;
    st->codec->max_b_frames = 0;
    st->codec->thread_count = 1;
    // MP4 and MOV keep the codec setup in the track header, and this flag asks the encoder to put
    // it there.
    if (st->format->oformat->flags & AVFMT_GLOBALHEADER)
        st->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(st->codec, encoder, nullptr);
    if (rc < 0) return mediaError("cannot open the video encoder", rc);
    rc = avcodec_parameters_from_context(st->stream->codecpar, st->codec);
    if (rc < 0) return mediaError("cannot describe the video track", rc);
    st->stream->time_base = st->codec->time_base;
    // Any multiple of 360, negatives included, writes no display matrix.
    if (options.rotationDegrees % 360 != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(st->stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
        if (!matrix) return mediaError("out of memory");
        // The MP4 muxer stores the inverse of the stream's display matrix in the track header,
        // so the clockwise angle goes in as it is; reading it back negates the matrix angle.
        av_display_rotation_set(matrix, static_cast<double>(options.rotationDegrees));
    }
    st->frame->format = AV_PIX_FMT_YUV420P;
    st->frame->width = options.width;
    st->frame->height = options.height;
    rc = av_frame_get_buffer(st->frame, 0);
    if (rc < 0) return mediaError("cannot allocate a frame", rc);
    if (options.audioSampleRate > 0) {
        rc = st->openAudio(options);
        if (rc < 0) return mediaError("cannot open the sound encoder", rc);
    }
    // Opened only after both encoders are set up, so a failure before this point creates no file.
    rc = avio_open(&st->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return mediaError("cannot open " + path + " for writing", rc);
    AVDictionary* muxOptions = nullptr;
    // faststart makes the muxer rewrite the file when the trailer is written so the index comes
    // before the media.
    if (options.indexFirst) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(st->format, &muxOptions);
    // avformat_write_header consumes the options it knows; whatever is left is freed here either
    // way.
    av_dict_free(&muxOptions);
    if (rc < 0) return mediaError("cannot write the MP4 header", rc);
    st->headerWritten = true;
    return std::unique_ptr<MovieWriter>(new MovieWriter(options, std::move(st)));
}

Result<void> MovieWriter::appendFrame(const RgbaFrame& frame) {
    if (finished_) return mediaError("the movie is already finished");
    if (frame.width != options_.width || frame.height != options_.height ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height * 4)
        return mediaError("frame size does not match the movie");
    // The encoder may keep the previous picture's buffer; writing into it directly would change a
    // frame still waiting to be encoded.
    int rc = av_frame_make_writable(state_->frame);
    if (rc < 0) return mediaError("cannot write into the frame", rc);
    if (!state_->converter.fromRgba(frame.pixels.data(), frame.width, frame.height, *state_->frame))
        return mediaError("cannot convert colours");
    // pts is the number of frames already appended, in the 1/fps time base.
    state_->frame->pts = frames_;
    rc = state_->drain(state_->frame);
    if (rc < 0) return mediaError("cannot encode a frame", rc);
    ++frames_;
    return {};
}

Result<void> MovieWriter::appendAudio(const float* samples, size_t count) {
    if (finished_) return mediaError("the movie is already finished");
    if (!state_->audio) return mediaError("the movie has no sound track");
    // Samples wait until a whole encoder frame is in; a remainder below frame_size stays for the
    // next call or for finish.
    state_->pendingSamples.insert(state_->pendingSamples.end(), samples, samples + count);
    const auto frameSize = static_cast<size_t>(state_->audio->frame_size);
    while (state_->pendingSamples.size() >= frameSize) {
        int rc = state_->encodeAudioFrame(frameSize);
        if (rc < 0) return mediaError("cannot encode sound", rc);
    }
    audioSamples_ += static_cast<int64_t>(count);
    return {};
}

Result<void> MovieWriter::finish() {
    // Set before flushing: a later call returns at once and appends are refused.
    if (finished_) return {};
    finished_ = true;
    // Video is flushed first, then the last partial sound frame goes out padded with silence, then
    // the sound encoder is flushed.
    int rc = state_->drain(nullptr);
    if (rc >= 0 && state_->audio) {
        if (!state_->pendingSamples.empty())
            rc = state_->encodeAudioFrame(state_->pendingSamples.size());
        if (rc >= 0) rc = state_->drainInto(state_->audio, state_->audioStream, nullptr);
    }
    if (rc < 0) return mediaError("cannot flush the encoder", rc);
    rc = av_write_trailer(state_->format);
    if (rc < 0) return mediaError("cannot write the MP4 index", rc);
    // Closing here lets the State destructor skip the file.
    avio_closep(&state_->format->pb);
    return {};
}

Result<void> writeMovie(const std::filesystem::path& file, const MovieWriter::Options& options,
                        int frames, const std::function<RgbaFrame(int)>& draw) {
    // Frames are drawn in order 0..frames-1. On the first failure the writer is dropped and its
    // State closes the file.
    auto writer = MovieWriter::create(file, options);
    if (!writer) return writer.error();
    for (int i = 0; i < frames; ++i) {
        if (auto appended = (*writer)->appendFrame(draw(i)); !appended) return appended.error();
    }
    return (*writer)->finish();
}

RgbaFrame solidFrame(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    RgbaFrame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = r;
        f.pixels[i + 1] = g;
        f.pixels[i + 2] = b;
        // Alpha is always 255, fully opaque.
        f.pixels[i + 3] = 255;
    }
    return f;
}

}  // namespace kit
