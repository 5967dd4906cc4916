/*
 * Runs each player test against a started peer and builds its media. TearDown reverses SetUp: the
 * peer stops, then the loop is reset, then the base fixture ends. The clip makers write MP4 files
 * at 10 fps under home/clips. serve and serveBytes register content on the primary media host and
 * return its address from mediaUrl.
 */
#include "PlayerFixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "kit/media/MovieWriter.h"
#include "kit/net/HttpEngine.h"

namespace jvtest {

void PlayerTest::SetUp() {
    AppTest::SetUp();
    peer.start();
}

void PlayerTest::TearDown() {
    peer.stop();
    loop().reset();
    AppTest::TearDown();
}

std::filesystem::path PlayerTest::makeClip(const std::string& name, int width, int height,
                                           int frames, int rotation) {
    auto file = home() / "clips" / name;
    std::filesystem::create_directories(file.parent_path());
    kit::MovieWriter::Options options;
    options.width = width;
    options.height = height;
    options.framesPerSecond = 10;
    options.rotationDegrees = rotation;
    auto written = kit::writeMovie(file, options, frames, [&](int n) {
        // Each frame's colour comes from its index and wraps through uint8_t: frame 2 is (14, 249,
        // 26), and frame 40's red of 280 becomes 24.
        return kit::solidFrame(width, height, static_cast<uint8_t>(n * 7),
                               static_cast<uint8_t>(255 - n * 3), static_cast<uint8_t>(n * 13));
    });
    EXPECT_TRUE(written) << written.error();
    return file;
}

std::filesystem::path PlayerTest::makeNoisyClip(const std::string& name, int frames, int bitRate) {
    auto file = home() / "clips" / name;
    std::filesystem::create_directories(file.parent_path());
    kit::MovieWriter::Options options;
    options.width = 320;
    options.height = 240;
    options.framesPerSecond = 10;
    options.bitRate = bitRate;
    // The generator is seeded from the name's hash, so one name gives the same noise each time
    // with a given standard library.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(name)));
    auto written = kit::writeMovie(file, options, frames, [&](int) {
        kit::RgbaFrame frame{options.width, options.height, {}};
        // Four bytes per pixel gives 320 x 240 x 4 = 307200 bytes, and the size_t cast makes the
        // product in size_t.
        frame.pixels.resize(static_cast<size_t>(options.width) * options.height * 4);
        for (auto& p : frame.pixels)
            p = static_cast<uint8_t>(random());
        return frame;
    });
    EXPECT_TRUE(written) << written.error();
    return file;
}

kit::Url PlayerTest::mediaUrl(const std::string& key) const {
    // The key is appended straight after peer.baseUrl() and media/public/, with no separator
    // added.
    return *kit::Url::parse(peer.baseUrl() + "media/public/" + key);
}

kit::Url PlayerTest::serve(const std::string& key, const std::filesystem::path& file) {
    peer.media().addFile(jvpeer::MediaLibrary::Host::Primary, key, file);
    return mediaUrl(key);
}

kit::Url PlayerTest::serveBytes(const std::string& key, std::vector<uint8_t> bytes) {
    peer.media().addData(jvpeer::MediaLibrary::Host::Primary, key, std::move(bytes));
    return mediaUrl(key);
}

std::string PlayerTest::readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the file as raw bytes; if it cannot be opened, the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace jvtest
