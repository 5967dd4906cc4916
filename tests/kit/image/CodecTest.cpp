/*
 * Tests the PNG and JPEG codecs and the generic Image::decode and Image::readFile entry points. It
 * checks exact PNG round trips and JPEG round trips that stay within a per-case tolerance. It
 * decodes kinds of files the encoders never write, a grey-with-alpha PNG and a CMYK JPEG, which
 * are built directly through libpng and libjpeg. It also checks that every truncated prefix and
 * various damaged or hostile inputs are refused, and that files are written and read back. The
 * helper images are deterministic, and largestDifference gives the worst single-channel gap, which
 * is the measure for the JPEG tolerances.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <filesystem>
#include <fstream>

#include "kit/image/Image.h"
#include "kit/image/JpegCodec.h"
#include "kit/image/PngCodec.h"
#include "kit/testing/AppTest.h"
#include "tests/kit/image/TestImages.h"

namespace kit {
namespace {

// Every pixel different, alpha included, and transparent pixels that still carry a colour:
// straight alpha must keep it.
Image colourfulImage(int w, int h) {
    // The two-argument constructor gives RGBA8, so all four channels vary and are compared.
    Image image(w, h);
    // Channels wrap modulo 256, so at (12, 6) red is 12*37+6 = 450, stored as 194. Alpha is 0
    // whenever (x+y) is a multiple of 3, as at (0,0) and (1,2); elsewhere it is 255-3x, down to
    // 219 at x = 12.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 37 + y), uint8_t(y * 53 + x), uint8_t(x * y * 7),
                            uint8_t((x + y) % 3 == 0 ? 0 : 255 - x * 3)});
    return image;
}

// Smooth enough for JPEG to keep close.
Image gradientImage(int w, int h, PixelFormat format) {
    Image image(w, h, format);
    // Needs w and h of at least 2, or the divisions below are by zero. Each axis runs from 0 to
    // 255: with w = 32, x = 16 gives 4080/31, so 131.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), 128, 255});
    return image;
}

// Walks a's dimensions only and reads b at the same coordinates, so callers check that the sizes
// match first.
int largestDifference(const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            // The uint8_t channels promote to int, so differences can go negative before std::abs.
            const Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                              std::abs(p.a - q.a)});
        }
    }
    return worst;
}

TEST(PngCodec, RoundTripsExactly) {
    struct Case {
        const char* name;
        Image image;
    };
    // Covers straight RGBA with colour under zero alpha, the smallest non-empty image, and a Grey8
    // image that must come back as Grey8 rather than RGBA8.
    const Case cases[] = {
        {"rgba with transparent colours", colourfulImage(13, 7)},
        {"one pixel", testing::imageFromRows({"F"})},
        {"grey stays grey", gradientImage(9, 4, PixelFormat::Grey8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = PngCodec::encode(c.image);
        ASSERT_TRUE(data.has_value());
        EXPECT_TRUE(PngCodec::isPng(*data));
        const auto back = PngCodec::decode(*data);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->format(), c.image.format());
        EXPECT_TRUE(back->samePixels(c.image));
        // Bytes alone carry no scale or orientation, so decoding yields scale 1 and Up.
        EXPECT_EQ(back->scale(), 1);
        EXPECT_EQ(back->orientation(), ImageOrientation::Up);
    }
    // An empty image has nothing to encode and yields an empty optional, not an empty buffer.
    EXPECT_FALSE(PngCodec::encode(Image()).has_value());
}

TEST(PngCodec, GreyWithAlphaDecodesToRgba) {
    // Written through libpng directly: a kind of PNG our own encoder never makes.
    png_image img;
    // The libpng simplified API expects a zeroed struct with its version field set before use.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 2;
    img.height = 1;
    img.format = PNG_FORMAT_GA;
    // Two pixels of grey, alpha pairs: opaque 200, then 50 at alpha 128.
    const uint8_t pixels[] = {200, 255, 50, 128};
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the needed byte count in size.
    ASSERT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> data(size);
    // The second call writes and may shrink size to what was really used, hence the resize.
    ASSERT_TRUE(png_image_write_to_memory(&img, data.data(), &size, 0, pixels, 0, nullptr));
    data.resize(size);

    const auto image = PngCodec::decode(data);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), PixelFormat::RGBA8);
    // Grey is copied into r, g and b, and alpha is kept as is, not premultiplied.
    EXPECT_EQ(image->pixel(0, 0), (Rgba8{200, 200, 200, 255}));
    EXPECT_EQ(image->pixel(1, 0), (Rgba8{50, 50, 50, 128}));
}

TEST(JpegCodec, RoundTripsCloselyAndQualityMatters) {
    struct Case {
        const char* name;
        Image image;
        double quality;
        int tolerance;
    };
    // The lower quality gets twice the tolerance: 12 instead of 6.
    const Case cases[] = {
        {"colour, best quality", gradientImage(32, 24, PixelFormat::RGBA8), 1.0, 6},
        {"colour, usual quality", gradientImage(32, 24, PixelFormat::RGBA8), 0.8, 12},
        {"grey", gradientImage(32, 24, PixelFormat::Grey8), 0.9, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = JpegCodec::encode(c.image, c.quality);
        ASSERT_TRUE(data.has_value());
        EXPECT_TRUE(JpegCodec::isJpeg(*data));
        const auto back = JpegCodec::decode(*data);
        ASSERT_NE(back, nullptr);
        // A grey source must decode as Grey8, and an RGBA source as RGBA8.
        EXPECT_EQ(back->format(), c.image.format());
        EXPECT_EQ(back->pixelWidth(), 32);
        EXPECT_EQ(back->pixelHeight(), 24);
        EXPECT_LE(largestDifference(*back, c.image), c.tolerance);
    }

    // Busy content makes the quality setting show in the byte count; a gradient might compress to
    // nearly the same size at both settings.
    const Image busy = colourfulImage(64, 64).converted(PixelFormat::Grey8);
    const auto low = JpegCodec::encode(busy, 0.1);
    const auto high = JpegCodec::encode(busy, 1.0);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    EXPECT_FALSE(JpegCodec::encode(Image(), 0.8).has_value());
}

TEST(JpegCodec, AlphaIsLaidOverBlack) {
    // A uniform half-transparent fill: with 128/255 coverage over black, 200 becomes about 100,
    // 100 about 50 and 40 about 20. The alpha then reads back as 255, since JPEG stores none.
    Image image(16, 16);
    image.fill({200, 100, 40, 128});
    const auto data = JpegCodec::encode(image, 1.0);
    ASSERT_TRUE(data.has_value());
    const auto back = JpegCodec::decode(*data);
    ASSERT_NE(back, nullptr);
    const Rgba8 p = back->pixel(8, 8);
    EXPECT_NEAR(p.r, 100, 3);
    EXPECT_NEAR(p.g, 50, 3);
    EXPECT_NEAR(p.b, 20, 3);
    EXPECT_EQ(p.a, 255);
}

// Print shops' JPEGs: four inks, stored inverted (255 = no ink) behind an Adobe marker.
TEST(JpegCodec, CmykDecodesToRgb) {
    const int w = 8, h = 8;
    std::vector<uint8_t> inks;
    for (int i = 0; i < w * h; ++i) {
        const bool left = (i % w) < w / 2;
        // Left half full magenta and yellow (red); right half full black.
        const uint8_t stored[] = {255, uint8_t(left ? 0 : 255), uint8_t(left ? 0 : 255),
                                  uint8_t(left ? 255 : 0)};
        inks.insert(inks.end(), stored, stored + 4);
    }
    // Built with libjpeg directly because the encoder under test writes only grey or RGB.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself, which is why it is released with std::free
    // after the compressor is destroyed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // Must follow in_color_space, since the defaults are chosen from it; for CMYK input they give
    // a four-component file.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are w*4 = 32 bytes each, one byte per ink.
        JSAMPROW row = inks.data() + cinfo.next_scanline * w * 4;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::vector<uint8_t> data(buffer, buffer + size);
    std::free(buffer);

    const auto image = JpegCodec::decode(data);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), PixelFormat::RGBA8);
    // Samples sit at x = 1 and x = 6, away from the centre where the two halves meet and may blur
    // into each other.
    const Rgba8 red = image->pixel(1, 4), black = image->pixel(6, 4);
    EXPECT_NEAR(red.r, 255, 4);
    EXPECT_NEAR(red.g, 0, 4);
    EXPECT_NEAR(red.b, 0, 4);
    EXPECT_EQ(red.a, 255);
    EXPECT_NEAR(black.r, 0, 4);
    EXPECT_NEAR(black.g, 0, 4);
    EXPECT_NEAR(black.b, 0, 4);
}

// Every prefix shorter than the whole file, from zero bytes up, must decode to null through the
// generic entry point.
TEST(ImageDecoding, EveryTruncationIsRefused) {
    const auto png = PngCodec::encode(colourfulImage(12, 9));
    const auto jpeg = JpegCodec::encode(gradientImage(20, 12, PixelFormat::RGBA8), 0.8);
    const auto greyJpeg = JpegCodec::encode(gradientImage(8, 8, PixelFormat::Grey8), 0.8);
    ASSERT_TRUE(png && jpeg && greyJpeg);
    struct Case {
        const char* name;
        // A reference into the optionals above, which outlive the loop.
        const std::vector<uint8_t>& data;
    };
    const Case cases[] = {{"png", *png}, {"jpeg", *jpeg}, {"grey jpeg", *greyJpeg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full data must decode, so that the refusals below come from truncation rather than
        // from bad input.
        ASSERT_NE(Image::decode(c.data), nullptr);
        for (size_t n = 0; n < c.data.size(); ++n) {
            const std::span<const uint8_t> prefix(c.data.data(), n);
            ASSERT_EQ(Image::decode(prefix), nullptr)
                << "first " << n << " of " << c.data.size() << " bytes";
        }
    }
}

// Bitwise CRC-32 with the reflected polynomial, an all-ones start and a final inversion, the
// checksum that PNG chunks carry.
uint32_t crc32Of(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(ImageDecoding, BadDataIsRefused) {
    const auto png = PngCodec::encode(colourfulImage(6, 6));
    ASSERT_TRUE(png.has_value());

    std::vector<uint8_t> badCrc = *png;
    badCrc[badCrc.size() - 20] ^= 0x5A;  // inside the pixel data, whose checksum then fails

    // A header that claims 100000 x 100000 pixels, with a correct checksum: refused before
    // anything that size is allocated.
    std::vector<uint8_t> huge = *png;
    const uint8_t side[] = {0x00, 0x01, 0x86, 0xA0};
    // After the 8-byte signature and the 4-byte length and 4-byte type of the header chunk, width
    // sits at offset 16 and height at 20, both big-endian.
    std::memcpy(&huge[16], side, 4);
    std::memcpy(&huge[20], side, 4);
    // The chunk checksum covers the 4 type bytes and 13 data bytes (offsets 12 to 28) and is
    // stored big-endian at 29.
    const uint32_t crc = crc32Of(&huge[12], 17);
    const uint8_t crcBytes[] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8),
                                uint8_t(crc)};
    std::memcpy(&huge[29], crcBytes, 4);

    // Keeps only the 8-byte signature, then pads to 200 bytes with 0x42.
    std::vector<uint8_t> pngSignatureThenJunk(png->begin(), png->begin() + 8);
    pngSignatureThenJunk.resize(200, 0x42);
    const std::vector<uint8_t> jpegMarkersThenJunk = {0xFF, 0xD8, 0xFF, 0xE0, 0x00,
                                                      0x02, 0x13, 0x37, 0xFF, 0xD9};
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", text},
        {"png with a damaged chunk", badCrc},
        {"png claiming a huge size", huge},
        {"png signature, then junk", pngSignatureThenJunk},
        {"jpeg markers, then junk", jpegMarkersThenJunk},
    };
    // All three entry points must refuse every case, including the codec for the other format.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::decode(c.data), nullptr);
        EXPECT_EQ(PngCodec::decode(c.data), nullptr);
        EXPECT_EQ(JpegCodec::decode(c.data), nullptr);
    }
}

TEST(ImageFiles, WriteAndReadBack) {
    testing::TempDir dir;
    const Image image = colourfulImage(5, 4);

    const auto pngPath = dir.path() / "cover.png";
    ASSERT_TRUE(PngCodec::writeFile(image, pngPath));
    // The scale passed to readFile sets points: 5x4 pixels at scale 2 give 2.5x2 points.
    const auto png = Image::readFile(pngPath, 2.0);
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(png->samePixels(image));
    EXPECT_EQ(png->scale(), 2.0);
    EXPECT_EQ(png->size(), (Size{2.5, 2}));

    const auto jpegPath = dir.path() / "cover.jpg";
    ASSERT_TRUE(JpegCodec::writeFile(gradientImage(8, 8, PixelFormat::RGBA8), jpegPath, 0.9));
    ASSERT_NE(JpegCodec::readFile(jpegPath), nullptr);
    ASSERT_NE(Image::readFile(jpegPath), nullptr);

    // Overwriting replaces the whole file and leaves nothing else behind.
    ASSERT_TRUE(PngCodec::writeFile(testing::imageFromRows({"AB"}), pngPath));
    EXPECT_EQ(testing::rowsOf(*PngCodec::readFile(pngPath)), (std::vector<std::string>{"AB"}));
    // Only cover.png and cover.jpg may exist, so overwriting left no side file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);

    // A missing parent folder makes writing fail; it is not created.
    EXPECT_FALSE(PngCodec::writeFile(image, dir.path() / "no-such-folder" / "x.png"));
    EXPECT_FALSE(PngCodec::writeFile(Image(), dir.path() / "empty.png"));
    // A failed write of an empty image must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
    EXPECT_EQ(Image::readFile(dir.path() / "missing.png"), nullptr);
    EXPECT_EQ(PngCodec::readFile(jpegPath), nullptr);  // a JPEG is not a PNG
}

}  // namespace
}  // namespace kit
