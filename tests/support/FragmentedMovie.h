#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/AnySizeMovie.h"

namespace jvtest {

struct TopBox {
    std::string type;
    size_t start = 0;
    size_t end = 0;
};

inline uint64_t readBigEndian(const std::string& bytes, size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}
inline void writeBigEndian(std::string& bytes, size_t at, int width, uint64_t v) {
    for (int i = width - 1; i >= 0; --i, v >>= 8)
        bytes[at + i] = static_cast<char>(v & 0xff);
}

// The boxes in [from, to) of well-formed bytes (32-bit sizes only, as the muxer writes them).
inline std::vector<TopBox> boxesIn(const std::string& bytes, size_t from, size_t to) {
    std::vector<TopBox> out;
    while (from + 8 <= to) {
        const size_t size = readBigEndian(bytes, from, 4);
        if (size < 8 || size > to - from) break;
        out.push_back({bytes.substr(from + 4, 4), from, from + size});
        from += size;
    }
    return out;
}
inline std::vector<TopBox> topLevelBoxes(const std::string& bytes) {
    return boxesIn(bytes, 0, bytes.size());
}

struct FragmentedMovieForm {
    bool index = true;             // the fragment index ("mfra") closes the file
    bool fragmentDuration = true;  // "mehd" in the movie box
};

// A fragmented movie of numbered grey frames at 10 frames a second, 64x48, a key frame (and so
// a fragment) each second: an empty movie box with "mvex", then one "moof" and "mdat" per
// second, written by FFmpeg's MP4 muxer. Its movie header says nothing of the duration; "mehd"
// (which this muxer leaves out when the movie box comes first) is put in afterwards with the
// movie's real duration, every offset after it moved to match.
inline std::string writeFragmentedMovie(const std::filesystem::path& file, int frames,
                                        FragmentedMovieForm form) {
    std::string flags = "frag_keyframe+empty_moov+default_base_moof";
    if (!form.index) flags += "+skip_trailer";
    writeAnySizeMovie(file, 64, 48, frames, 0, 0, flags);
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    if (form.fragmentDuration) {
        TopBox moov, mvex, mvhd;
        for (const auto& b : topLevelBoxes(bytes))
            if (b.type == "moov") moov = b;
        for (const auto& b : boxesIn(bytes, moov.start + 8, moov.end)) {
            if (b.type == "mvex") mvex = b;
            if (b.type == "mvhd") mvhd = b;
        }
        EXPECT_FALSE(mvex.type.empty() || mvhd.type.empty());
        if (mvex.type.empty() || mvhd.type.empty()) return bytes;
        const uint64_t timescale = readBigEndian(bytes, mvhd.start + 8 + 12, 4);  // version 0
        std::string mehd(16, '\0');
        writeBigEndian(mehd, 0, 4, 16);
        mehd.replace(4, 4, "mehd");
        writeBigEndian(mehd, 12, 4, static_cast<uint64_t>(frames) * timescale / 10);
        bytes.insert(mvex.start + 8, mehd);
        writeBigEndian(bytes, mvex.start, 4, mvex.end - mvex.start + 16);
        writeBigEndian(bytes, moov.start, 4, moov.end - moov.start + 16);
        // The index gives each fragment's place in the file.
        for (const auto& b : topLevelBoxes(bytes)) {
            if (b.type != "mfra") continue;
            for (const auto& tfra : boxesIn(bytes, b.start + 8, b.end)) {
                if (tfra.type != "tfra") continue;
                const bool wide = bytes[tfra.start + 8] == 1;
                const uint64_t sizes = readBigEndian(bytes, tfra.start + 16, 4);
                const size_t entry =
                    (wide ? 16 : 8) + ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
                const uint64_t count = readBigEndian(bytes, tfra.start + 20, 4);
                for (uint64_t i = 0; i < count; ++i) {
                    const size_t at = tfra.start + 24 + i * entry + (wide ? 8 : 4);
                    const int width = wide ? 8 : 4;
                    writeBigEndian(bytes, at, width, readBigEndian(bytes, at, width) + 16);
                }
            }
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return bytes;
}

}  // namespace jvtest
