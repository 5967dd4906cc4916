/*
 * Tests ImageCache, which keeps images under string keys in a memory layer and as .png files in
 * one folder. Storing writes to both layers unless asked for memory only. A disk lookup answers
 * from memory when the key is there, and otherwise decodes the file and then keeps the result in
 * memory. Removal and clearing can target one layer. The tests check that files hold the picture
 * as drawn, at its scale and always Up, and that hostile keys stay inside the folder. They also
 * cover calls from several threads and a shared instance that starts over after a process reset.
 */
#include "kit/image/ImageCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/image/BitmapContext.h"
#include "kit/testing/AppTest.h"
#include "tests/kit/image/TestImages.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using testing::imageFromRows;
using testing::rowsOf;

// Orientation is set as metadata only; the stored bitmap stays as the rows give it.
std::shared_ptr<const Image> picture(const std::vector<std::string>& rows, double scale = 1.0,
                                     ImageOrientation orientation = ImageOrientation::Up) {
    auto image = std::make_shared<Image>(imageFromRows(rows, scale));
    image->setOrientation(orientation);
    return image;
}

// What the image looks like, drawn by the bitmap context rather than by the cache.
Image asShown(const Image& image) {
    // The context is sized in points at the image's own scale, so it has the same pixel count
    // while drawing applies the orientation.
    BitmapContext context(image.size(), image.scale(), image.format());
    context.drawImage(image, Point{0, 0});
    return *context.makeImage();
}

std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    // Recurses so that a file that escaped into a subfolder also shows up.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(entry.path());
    return files;
}

class ImageCacheTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary root; the images folder under it is not created by the test
    // fixture.
    testing::TempDir root;
    fs::path folder() const { return root.path() / "images"; }
};

TEST_F(ImageCacheTest, DiskKeepsThePictureAsShownAndItsScale) {
    struct Case {
        const char* name;
        std::shared_ptr<const Image> image;
        std::vector<std::string> shownRows;
        // Drawing loses the colour of a fully transparent pixel; the file must not.
        bool hasTransparentColour = false;
    };
    // Only W and K are used, so the Grey8 copy still reads back as letters.
    auto grey = std::make_shared<Image>(imageFromRows({"WK", "KW"}).converted(PixelFormat::Grey8));
    const Case cases[] = {
        {"colours and transparency", picture({"AB.", "C,D"}), {"AB.", "C,D"}, true},
        {"two pixels per point", picture({"AB", "CD"}, 2.0), {"AB", "CD"}},
        {"three pixels per point", picture({"ABC"}, 3.0), {"ABC"}},
        {"turned a quarter clockwise",
         picture({"ABC", "DEF"}, 1.0, ImageOrientation::Right),
         {"DA", "EB", "FC"}},
        {"mirrored upside down",
         picture({"AB", "CD"}, 2.0, ImageOrientation::DownMirrored),
         {"CD", "AB"}},
        {"grey", grey, {"WK", "KW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The writer goes out of scope before the reader is built, so the reader's memory
            // layer starts empty.
            ImageCache writer(folder());
            ASSERT_TRUE(writer.storeImage(c.image, c.name));
            // Memory hands back the very image stored.
            EXPECT_EQ(writer.imageFromMemoryCacheForKey(c.name), c.image);
            // The disk lookup finds the key in memory, so it returns the same pointer.
            EXPECT_EQ(writer.imageFromDiskCacheForKey(c.name), c.image);
        }
        ImageCache reader(folder());
        EXPECT_EQ(reader.imageFromMemoryCacheForKey(c.name), nullptr);
        auto loaded = reader.imageFromDiskCacheForKey(c.name);
        ASSERT_NE(loaded, nullptr);
        // A quarter turn clockwise maps the 3x2 rows ABC/DEF to 2x3 rows DA/EB/FC, and an
        // upside-down mirror swaps the two rows of AB/CD.
        EXPECT_EQ(rowsOf(*loaded), c.shownRows);
        // Drawing turns ',' into transparent black, but the file keeps it, so the drawn comparison
        // is skipped for that case.
        if (!c.hasTransparentColour) {
            EXPECT_TRUE(loaded->samePixels(asShown(*c.image).converted(loaded->format())));
        }
        EXPECT_EQ(loaded->orientation(), ImageOrientation::Up);
        EXPECT_EQ(loaded->scale(), c.image->scale());
        // The turned case was 2x3 points before and still is, now with Up orientation and the
        // pixels rotated.
        EXPECT_EQ(loaded->size(), c.image->size());
        // Read from disk once, then served from memory.
        EXPECT_EQ(reader.imageFromMemoryCacheForKey(c.name), loaded);
    }
}

TEST_F(ImageCacheTest, MemoryOnlyStoresAndRemovalsStayOutOfTheOtherLayer) {
    ImageCache cache(folder());
    auto image = picture({"AB"});

    // The false flag keeps this store out of the disk layer.
    ASSERT_TRUE(cache.storeImage(image, "memory only", false));
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("memory only"), image);
    EXPECT_FALSE(fs::exists(cache.diskPathForKey("memory only")));
    // A fresh cache on the same folder also finds nothing.
    EXPECT_EQ(ImageCache(folder()).imageFromDiskCacheForKey("memory only"), nullptr);

    ASSERT_TRUE(cache.storeImage(image, "both"));
    // Removing with false clears memory only; the file stays and reloads.
    cache.removeImageForKey("both", false);
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("both"), nullptr);
    auto reloaded = cache.imageFromDiskCacheForKey("both");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(rowsOf(*reloaded), rowsOf(*image));

    // The default removal deletes the file as well.
    cache.removeImageForKey("both");
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("both"), nullptr);
    EXPECT_EQ(cache.imageFromDiskCacheForKey("both"), nullptr);
    EXPECT_FALSE(fs::exists(cache.diskPathForKey("both")));

    // Storing again under a key replaces the image in both layers.
    ASSERT_TRUE(cache.storeImage(picture({"C"}), "both"));
    ASSERT_TRUE(cache.storeImage(picture({"D"}), "both"));
    EXPECT_EQ(rowsOf(*cache.imageFromMemoryCacheForKey("both")), std::vector<std::string>{"D"});
    EXPECT_EQ(rowsOf(*ImageCache(folder()).imageFromDiskCacheForKey("both")),
              std::vector<std::string>{"D"});
}

TEST_F(ImageCacheTest, NothingUsableIsNotStoredAndABadFileReadsAsAbsent) {
    ImageCache cache(folder());
    EXPECT_FALSE(cache.storeImage(nullptr, "null"));
    // An empty image is refused like null, and nothing is written for either.
    EXPECT_FALSE(cache.storeImage(std::make_shared<Image>(), "empty"));
    EXPECT_EQ(cache.imageFromDiskCacheForKey("null"), nullptr);
    EXPECT_EQ(cache.imageFromDiskCacheForKey("empty"), nullptr);
    EXPECT_EQ(cache.getSize(), 0);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not an image", "hello"},
        {"truncated", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
        {"empty", ""},
    };
    // The folder must exist before the files can be written by hand.
    fs::create_directories(folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(cache.diskPathForKey(c.name), std::ios::binary) << c.bytes;
        EXPECT_EQ(cache.imageFromDiskCacheForKey(c.name), nullptr);
        // A failed decode is not kept in memory.
        EXPECT_EQ(cache.imageFromMemoryCacheForKey(c.name), nullptr);
    }
}

TEST_F(ImageCacheTest, SizeCountsTheFilesAndClearingEmptiesEachLayerAlone) {
    ImageCache cache(folder());
    // A missing folder counts as zero rather than as an error.
    EXPECT_EQ(cache.getSize(), 0);  // no folder yet

    const std::vector<std::string> keys = {"a", "b", "c"};
    int64_t want = 0;
    for (const auto& key : keys) {
        ASSERT_TRUE(cache.storeImage(picture({"ABCD", "DCBA"}, 2.0), key));
        // The expected total counts only the three disk files; the memory-only store below adds
        // nothing.
        want += static_cast<int64_t>(fs::file_size(cache.diskPathForKey(key)));
    }
    ASSERT_TRUE(cache.storeImage(picture({"A"}), "memory", false));
    EXPECT_GT(want, 0);
    EXPECT_EQ(cache.getSize(), want);

    // clearDisk empties the folder but keeps it, and leaves memory untouched.
    cache.clearDisk();
    EXPECT_EQ(cache.getSize(), 0);
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_TRUE(fs::is_empty(folder()));
    for (const auto& key : keys)
        EXPECT_NE(cache.imageFromMemoryCacheForKey(key), nullptr) << key;

    cache.clearMemory();
    // With the files already gone, clearing memory leaves no layer that holds the keys.
    for (const auto& key : keys) {
        EXPECT_EQ(cache.imageFromMemoryCacheForKey(key), nullptr) << key;
        EXPECT_EQ(cache.imageFromDiskCacheForKey(key), nullptr) << key;
    }
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("memory"), nullptr);
}

TEST_F(ImageCacheTest, HostileKeysStayInsideTheFolder) {
    // Covers traversal, absolute paths, separators, dot names, the empty key, an embedded NUL, a
    // very long key, a URL and non-ASCII text.
    const std::vector<std::string> keys = {
        "../../outside.png",
        "/tmp/absolute.png",
        "a/b/c",
        "..",
        ".",
        "",
        std::string("nul\0after", 9),
        std::string(10000, 'k'),
        "https://img.jorvista.cn/cover.jpg?x=../../y",
        "封面",
    };
    ImageCache cache(folder());
    // Every file name is 32 lowercase hex digits plus .png, directly inside the folder.
    const std::regex digestName("[0-9a-f]{32}\\.png");
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const fs::path path = cache.diskPathForKey(keys[i]);
        EXPECT_EQ(path.parent_path(), folder());
        EXPECT_TRUE(std::regex_match(path.filename().string(), digestName));
        // Each key gets its own picture: a one-pixel image whose width says which key it was.
        ASSERT_TRUE(cache.storeImage(std::make_shared<Image>(static_cast<int>(i) + 1, 1), keys[i]));
    }
    for (const auto& file : filesUnder(root.path()))
        EXPECT_EQ(file.parent_path(), folder()) << file;
    EXPECT_EQ(filesUnder(folder()).size(), keys.size());

    ImageCache reader(folder());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        auto image = reader.imageFromDiskCacheForKey(keys[i]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(i) + 1);
    }
}

TEST_F(ImageCacheTest, CallersOnManyThreadsSeeWholeImages) {
    ImageCache cache(folder());
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&cache, t] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string shared = "shared" + std::to_string(r % 3);
                const std::string own = "own" + std::to_string(t);
                // Odd and even threads race to write AB or CD under the same three keys; only even
                // rounds also write to disk.
                cache.storeImage(picture({t % 2 ? "AB" : "CD"}), shared, r % 2 == 0);
                cache.storeImage(picture({"EF"}), own);
                // Any image that is seen must be one whole picture, never a mix of two writes.
                if (auto image = cache.imageFromDiskCacheForKey(shared)) {
                    EXPECT_TRUE(rowsOf(*image) == std::vector<std::string>{"AB"} ||
                                rowsOf(*image) == std::vector<std::string>{"CD"});
                }
                // Removal happens on rounds 0, 5, …, 35; round 39 stores again without removing,
                // so every own key ends on disk.
                if (r % 5 == 0) cache.removeImageForKey(own);
                // Emptying memory forces later lookups to read files that other threads may be
                // writing.
                if (r % 7 == 0) cache.clearMemory();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Disk and memory agree after the dust settles: every file that is there decodes.
    ImageCache reader(folder());
    for (int r = 0; r < 3; ++r) {
        const std::string key = "shared" + std::to_string(r);
        if (fs::exists(reader.diskPathForKey(key))) {
            EXPECT_NE(reader.imageFromDiskCacheForKey(key), nullptr) << key;
        }
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NE(cache.imageFromDiskCacheForKey("own" + std::to_string(t)), nullptr) << t;
}

class SharedImageCacheTest : public testing::AppTest {};

TEST_F(SharedImageCacheTest, LivesInCachesAndStartsAfreshAfterAReset) {
    auto shared = ImageCache::shared();
    // Repeated calls give the same instance while the process state is unchanged.
    EXPECT_EQ(shared, ImageCache::shared());
    EXPECT_EQ(shared->folder(), Paths::caches() / "com.jorvista.ImageCache");
    ASSERT_TRUE(shared->storeImage(picture({"AB"}), "cover"));
    EXPECT_TRUE(fs::exists(shared->diskPathForKey("cover")));

    testing::TempDir otherHome;
    // After a new home and a reset, a new instance follows the new caches path and cannot see the
    // old file.
    Paths::setHome(otherHome.path());
    resetProcessState();
    auto fresh = ImageCache::shared();
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(fresh->folder(), Paths::caches() / "com.jorvista.ImageCache");
    EXPECT_NE(fresh->folder(), shared->folder());
    EXPECT_EQ(fresh->imageFromDiskCacheForKey("cover"), nullptr);
    // Restores the home that AppTest set up.
    Paths::setHome(home());
}

}  // namespace
}  // namespace kit
