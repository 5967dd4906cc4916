#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/media/RgbaFrame.h"

namespace kit {

// Encodes frames into a real MP4 file (MPEG-4 Part 2 video, the index written before the media
// so a player can start while the file streams). The capture stand-in records through it and
// tests make their clips with it.
class MovieWriter {
public:
    struct Options {
        int width = 320;
        int height = 240;
        int framesPerSecond = 30;
        // How the clip must be turned, clockwise, to stand as it was filmed (0, 90, 180, 270);
        // stored in the track header as the platform's cameras do for portrait recordings.
        int rotationDegrees = 0;
        int bitRate = 800000;
        // "mp4", or "mov" for the QuickTime files a camera records into.
        std::string container = "mp4";
        // The index before the media (a file that can play while it streams); a camera's own
        // recording keeps it at the end, where it is written last.
        bool indexFirst = true;
        // A mono AAC sound track at this rate beside the video; 0 for none.
        int audioSampleRate = 0;
        int audioBitRate = 64000;
    };

    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens the file for writing, or says why it cannot.
    static Result<std::unique_ptr<MovieWriter>> create(const std::filesystem::path& file,
                                                       Options options);

    // Frames must have the writer's size; the n-th frame is shown at n / framesPerSecond.
    Result<void> appendFrame(const RgbaFrame& frame);
    // Mono samples in -1..1, played from the start of the movie one after another; only for a
    // writer made with a sound track.
    Result<void> appendAudio(const float* samples, size_t count);
    // Flushes the encoder and writes the index. Without it the file is not playable. Finishing
    // a finished movie does nothing.
    Result<void> finish();

    const Options& options() const { return options_; }
    int framesWritten() const { return frames_; }
    int64_t audioSamplesWritten() const { return audioSamples_; }

private:
    struct State;
    MovieWriter(Options options, std::unique_ptr<State> state);
    Options options_;
    std::unique_ptr<State> state_;
    int frames_ = 0;
    int64_t audioSamples_ = 0;
    bool finished_ = false;
};

// Convenience for tests and the demo data: a clip of `frames` frames where frame n is drawn by
// `draw(n)`; the first failure when anything fails.
Result<void> writeMovie(const std::filesystem::path& file, const MovieWriter::Options& options,
                        int frames, const std::function<RgbaFrame(int)>& draw);

// A frame of one colour, handy for building test clips.
RgbaFrame solidFrame(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace kit
