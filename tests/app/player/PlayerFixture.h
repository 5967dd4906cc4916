#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/base/Url.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"

namespace jvtest {

// The player family against a started peer whose primary media host serves real MP4 clips the
// test makes (MovieWriter), and real music files.
class PlayerTest : public kit::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A real clip of `frames` frames at 10 fps, written once per test under the home.
    std::filesystem::path makeClip(const std::string& name, int width, int height, int frames,
                                   int rotation = 0);
    // A clip of noise, which does not compress: about bitRate / 8 bytes per second of it.
    std::filesystem::path makeNoisyClip(const std::string& name, int frames, int bitRate = 800000);
    // Serves the file at media/public/<key>; returns its address.
    kit::Url serve(const std::string& key, const std::filesystem::path& file);
    kit::Url serveBytes(const std::string& key, std::vector<uint8_t> bytes);
    kit::Url mediaUrl(const std::string& key) const;

    static std::string readFile(const std::filesystem::path& file);
    // Counts notifications of one name.
    struct Counter;

    jvpeer::Peer peer;
};

}  // namespace jvtest
