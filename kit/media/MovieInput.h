#pragma once
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kit {

// A movie file opened for reading with FFmpeg, its streams probed; closed when it goes. Inside
// kit/media only.
struct MovieInput {
    AVFormatContext* format = nullptr;
    int streamIndex = -1;  // for readers that pick one stream

    MovieInput() = default;
    MovieInput(const MovieInput&) = delete;
    MovieInput& operator=(const MovieInput&) = delete;
    ~MovieInput() {
        if (format) avformat_close_input(&format);
    }

    // False for a missing file, one that is not a regular file, or one FFmpeg cannot read.
    bool open(const std::filesystem::path& file) {
        av_log_set_level(AV_LOG_QUIET);  // the app writes no log, and neither does its media layer
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return false;
        if (avformat_open_input(&format, file.string().c_str(), nullptr, nullptr) < 0) {
            format = nullptr;
            return false;
        }
        return avformat_find_stream_info(format, nullptr) >= 0;
    }
};

}  // namespace kit
