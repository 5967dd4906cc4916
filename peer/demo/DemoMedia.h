#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace jvpeer {

// The drawing behind the demo's media files.
class DemoMedia {
public:
    // The kinds of scene a clip shows; each scenic area has one.
    enum class Scene { Lake, Peaks, Pools, Palace, Pillars, OldTown };

    // An MP4 clip of a scene; `variant` shifts colours, light and motion so that clips of one
    // area differ. Written beside the file and moved in place when whole. Throws
    // std::runtime_error with the encoder's reason.
    static void writeClip(const std::filesystem::path& file, Scene scene, int variant, int width,
                          int height, int frames, int framesPerSecond);

    // A JPEG of width x height cut from the clip's first frame (scaled to fill, centred).
    static void writeCover(const std::filesystem::path& clip, const std::filesystem::path& file,
                           int width, int height);

    // A square avatar JPEG: a coloured ground with a head-and-shoulders figure.
    static void writeAvatar(const std::filesystem::path& file, int side, int variant);

    // A mono 16-bit WAV of a few notes, `seconds` long.
    static std::vector<uint8_t> tune(int variant, double seconds);
    // The same tune as an MP3 file (32 kbit/s); empty when no MP3 encoder is at hand.
    static std::vector<uint8_t> tuneMp3(int variant, double seconds);
};

}  // namespace jvpeer
