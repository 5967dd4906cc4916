/*
 * Copies a movie's picture and sound tracks into a new QuickTime or MPEG-4 file, packet by packet
 * with FFmpeg, without re-encoding. exportAsynchronously moves the status from unknown to waiting
 * and queues run on the session's serial worker. run reports through the atomic status and the
 * mutex-guarded error, and the completion runs after it returns. cancelExport only raises a flag,
 * which run reads before starting and before each packet. Once the output file is open, a failure
 * or cancel deletes it.
 */
#include "kit/media/ExportSession.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

#include "kit/media/CaptureDevice.h"
#include "kit/media/MovieInput.h"
#include "kit/runtime/DispatchQueue.h"

namespace kit {

namespace {

// Closes the file if it is still open and frees the context on every return from run, so early
// exits need no cleanup of their own.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Readable, with at least one picture or sound track.
bool openInput(const std::filesystem::path& file, MovieInput& in) {
    // Streams other than video and audio, such as subtitles, do not count and are later skipped.
    if (!in.open(file)) return false;
    for (unsigned i = 0; i < in.format->nb_streams; ++i) {
        auto type = in.format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) return true;
    }
    return false;
}

std::string avText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

std::vector<std::string> ExportSession::exportPresetsCompatibleWithAsset(
    const std::filesystem::path& asset) {
    MovieInput in;
    // An unreadable asset, or one with no picture or sound, gets no presets, which makes create
    // return nullptr.
    if (!openInput(asset, in)) return {};
    return {kPresetPassthrough, kPresetHighestQuality};
}

std::shared_ptr<ExportSession> ExportSession::create(const std::filesystem::path& asset,
                                                     const std::string& preset) {
    for (const auto& p : exportPresetsCompatibleWithAsset(asset))
        if (p == preset) return std::make_shared<ExportSession>(Private{}, asset, preset);
    return nullptr;
}

ExportSession::ExportSession(Private, std::filesystem::path asset, std::string preset)
    : asset_(std::move(asset)),
      preset_(std::move(preset)),
      queue_(DispatchQueue::serial("kit.media.export-session")) {}

ExportSession::~ExportSession() = default;

std::optional<Error> ExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// The error is stored before the status changes, so a reader that sees failed also finds its
// error.
void ExportSession::fail(Error error) {
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
    }
    status_ = ExportStatus::failed;
}

void ExportSession::cancelExport() {
    cancelled_ = true;
}

void ExportSession::exportAsynchronously(std::function<void()> completion) {
    ExportStatus expected = ExportStatus::unknown;
    // Only the first call from unknown starts an export; later calls return without queuing and
    // never run their completion.
    if (!status_.compare_exchange_strong(expected, ExportStatus::waiting)) return;
    // The task keeps the session alive until its completion has run.
    queue_->async([self = shared_from_this(), completion = std::move(completion)] {
        self->run();
        if (completion) completion();
    });
}

void ExportSession::run() {
    // A cancel before the task starts ends it without touching any file.
    if (cancelled_) {
        {
            std::lock_guard lock(mutex_);
            error_ = Error{CaptureError::kDomain, CaptureError::kCancelled, "export cancelled"};
        }
        status_ = ExportStatus::cancelled;
        return;
    }
    status_ = ExportStatus::exporting;
    if (!output_) {
        fail({CaptureError::kDomain, CaptureError::kExportFailed, "no output file"});
        return;
    }
    const auto destination = *output_;
    std::error_code ec;
    // An existing path, a dangling link or a failed lookup refuses the destination, so nothing is
    // overwritten.
    if (std::filesystem::symlink_status(destination, ec).type() !=
        std::filesystem::file_type::not_found) {
        fail({CaptureError::kDomain, CaptureError::kFileAlreadyExists,
              "a file is already there: " + destination.filename().string()});
        return;
    }
    MovieInput in;
    if (!openInput(asset_, in)) {
        fail({CaptureError::kDomain, CaptureError::kExportFailed, "the source cannot be read"});
        return;
    }
    Output out;
    const char* container = fileType_ == ExportFileType::mpeg4 ? "mp4" : "mov";
    int rc = avformat_alloc_output_context2(&out.format, nullptr, container,
                                            destination.string().c_str());
    if (rc < 0 || !out.format) {
        fail({CaptureError::kDomain, CaptureError::kExportFailed,
              "cannot make " + destination.string()});
        return;
    }
    // Maps each input stream index to an output stream index, with -1 for streams that are not
    // copied.
    std::vector<int> map(in.format->nb_streams, -1);
    for (unsigned i = 0; i < in.format->nb_streams; ++i) {
        const AVStream* source = in.format->streams[i];
        auto type = source->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        AVStream* copy = avformat_new_stream(out.format, nullptr);
        if (!copy || avcodec_parameters_copy(copy->codecpar, source->codecpar) < 0) {
            fail({CaptureError::kDomain, CaptureError::kExportFailed, "out of memory"});
            return;
        }
        // Cleared so the muxer picks a tag valid for its own container rather than the source's.
        copy->codecpar->codec_tag = 0;
        // Only a starting point: avformat_write_header may choose another time base, which is why
        // packets are rescaled to the output stream's value.
        copy->time_base = source->time_base;
        // The turn of a clip filmed upright travels with its track.
        for (int k = 0; k < source->nb_side_data; ++k) {
            const AVPacketSideData& side = source->side_data[k];
            uint8_t* data = av_stream_new_side_data(copy, side.type, side.size);
            // Side data that cannot be allocated is left out without failing the export.
            if (data) std::copy_n(side.data, side.size, data);
        }
        map[i] = copy->index;
    }
    rc = avio_open(&out.format->pb, destination.string().c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        fail({CaptureError::kDomain, CaptureError::kExportFailed,
              "cannot write " + destination.filename().string() + ": " + avText(rc)});
        return;
    }
    // Defined only after avio_open, because from here on a file exists and must be closed and
    // deleted on failure.
    auto abandon = [&](Error error) {
        avio_closep(&out.format->pb);
        std::filesystem::remove(destination, ec);
        fail(std::move(error));
    };
    AVDictionary* options = nullptr;
    // faststart makes the muxer move the index to the front of the file when the trailer is
    // written.
    if (optimize_) av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(out.format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        abandon({CaptureError::kDomain, CaptureError::kExportFailed, avText(rc)});
        return;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        abandon({CaptureError::kDomain, CaptureError::kExportFailed, "out of memory"});
        return;
    }
    for (;;) {
        if (cancelled_) {
            av_packet_free(&packet);
            abandon({CaptureError::kDomain, CaptureError::kCancelled, "export cancelled"});
            // fail sets the status to failed, so cancelled is stored after abandon to override it.
            status_ = ExportStatus::cancelled;
            return;
        }
        rc = av_read_frame(in.format, packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            av_packet_free(&packet);
            abandon({CaptureError::kDomain, CaptureError::kExportFailed, avText(rc)});
            return;
        }
        const int target = map[static_cast<size_t>(packet->stream_index)];
        // Packets of skipped streams are released and dropped.
        if (target < 0) {
            av_packet_unref(packet);
            continue;
        }
        av_packet_rescale_ts(packet, in.format->streams[packet->stream_index]->time_base,
                             out.format->streams[target]->time_base);
        packet->stream_index = target;
        // The source's byte position means nothing in the new file.
        packet->pos = -1;
        // The muxer takes the packet's data, so the same packet is reused for the next read
        // without an unref.
        rc = av_interleaved_write_frame(out.format, packet);
        if (rc < 0) {
            av_packet_free(&packet);
            abandon({CaptureError::kDomain, CaptureError::kExportFailed, avText(rc)});
            return;
        }
    }
    av_packet_free(&packet);
    rc = av_write_trailer(out.format);
    if (rc < 0) {
        abandon({CaptureError::kDomain, CaptureError::kExportFailed, avText(rc)});
        return;
    }
    // The file is closed before completed is set, so a completion that sees completed finds a
    // finished file.
    avio_closep(&out.format->pb);
    status_ = ExportStatus::completed;
}

}  // namespace kit
