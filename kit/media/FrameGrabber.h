#pragma once
#include <filesystem>
#include <optional>

#include "kit/media/RgbaFrame.h"

namespace kit {

struct MovieInfo {
    int width = 0;  // as stored, before rotation
    int height = 0;
    int rotationDegrees = 0;  // clockwise turn the track header asks for
    double duration = 0;      // seconds
};

// Reads what a movie file says about its video track; nullopt for a missing or unreadable file.
std::optional<MovieInfo> readMovieInfo(const std::filesystem::path& file);

// The first-frame image generator: the frame at time 0 with the track's rotation applied, so it
// stands as it was filmed; nullopt for a missing or unreadable file.
std::optional<RgbaFrame> copyFirstFrame(const std::filesystem::path& file);

}  // namespace kit
