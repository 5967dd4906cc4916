/*
 * Tests the video and audio file caches through one table of function pointers, so every case runs
 * against both caches. Each case reaches a cache only through its CacheUnderTest entry: folder
 * lookup, file naming from an address, size totals and clearing. File names are checked as the MD5
 * of one of two texts plus a suffix. For the configured secondary host the digested text is the
 * decoded path alone; for any other host it is the whole address. The suffix is kept only when it
 * is plain ASCII letters and digits, at most sixteen of them. Helpers write filler files and read
 * link sizes, so expected totals can be built from what is on disk.
 */
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "kit/base/Digest.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/base/Url.h"
#include "kit/testing/AppTest.h"
#include "storage/IWResourceCache.h"
#include "storage/IWSTKCache.h"

namespace {

namespace fs = std::filesystem;

// Turns a failed parse into a test failure rather than a crash; the fallback address keeps the
// caller running, so later expectations still report.
kit::Url url(const std::string& text) {
    auto parsed = kit::Url::parse(text);
    if (!parsed) ADD_FAILURE() << "not an address: " << text;
    return parsed.value_or(*kit::Url::parse("https://invalid.example/"));
}

// Expected file stem: hex of the MD5 of the given text, which must give the 32 lowercase hex
// digits the name pattern below requires.
std::string hexMd5(const std::string& text) {
    return kit::toHex(kit::md5(text));
}

// Writes exactly bytes copies of 'x', so each file's size is known when building size totals; zero
// gives an empty file.
void writeFile(const fs::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
}

// Uses lstat, not stat, so a symbolic link reports its own size rather than its target's; a
// directory reports its own entry size, which the size test adds to its total.
int64_t linkSize(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return static_cast<int64_t>(st.st_size);
}

// The two caches share their code but not their folders; each case runs against both.
struct CacheUnderTest {
    // Label passed to SCOPED_TRACE, so failures say which cache broke.
    const char* name;
    // Expected name of the cache folder directly under the caches path.
    const char* folder;
    fs::path (*directory)();
    fs::path (*file)(const kit::Url&);
    int64_t (*size)();
    void (*clearOnCompletion)(const std::function<void()>&);
    void (*clear)();
};

// Video cache first, audio second. The clear test picks "the other" cache by comparing addresses
// with kCaches[0], so this table must hold exactly two entries.
const CacheUnderTest kCaches[] = {
    {"video", "IWPlayer", IWResourceCache::getCacheDirectory, IWResourceCache::getCacheFile,
     IWResourceCache::getCacheSize, IWResourceCache::clearCacheOnCompletion,
     IWResourceCache::clearCache},
    {"audio", "IWAudio", IWSTKCache::getCacheDirectory, IWSTKCache::getCacheFile,
     IWSTKCache::getCacheSize, IWSTKCache::clearCacheOnCompletion, IWSTKCache::clearCache},
};

using IWFileCacheTest = kit::testing::AppTest;

TEST_F(IWFileCacheTest, FoldersLiveUnderCachesAndAreMadeOnDemand) {
    for (const auto& cache : kCaches) {
        SCOPED_TRACE(cache.name);
        std::error_code ec;
        fs::remove_all(kit::Paths::caches(), ec);  // the parents go too

        // The whole caches tree is gone at this point, so asking for the folder must recreate
        // every missing parent, not just the last level.
        const fs::path dir = cache.directory();
        EXPECT_EQ(dir, kit::Paths::caches() / cache.folder);
        EXPECT_TRUE(fs::is_directory(dir));

        fs::remove_all(dir, ec);
        // Only the folder was removed, so this shows that file lookup also makes the folder while
        // never creating the file itself.
        const fs::path file = cache.file(url("https://img.jorvista.cn/a.mp3"));
        EXPECT_EQ(file.parent_path(), dir);
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(IWFileCacheTest, FileNamesFollowTheHostAndKeepOnlyPlainSuffixes) {
    struct Case {
        const char* name;
        const char* address;
        std::string digestOf;  // the text whose MD5 names the file
        const char* suffix;
    };
    // Prefix of the whole-address texts expected for the non-secondary host.
    const std::string img = "https://img.jorvista.cn";
    // The first four cases use the secondary host, whose names hash only the decoded path, so
    // query, port and signature do not matter. All other cases hash the full text, fragment
    // included.
    const Case cases[] = {
        {"secondary host: path alone", "https://vd.jorvista.cn/private/show/a.mp4?e=1&token=x",
         "/private/show/a.mp4", "mp4"},
        {"secondary host, other port: path alone",
         "https://vd.jorvista.cn:8443/private/show/a.mp4?e=2", "/private/show/a.mp4", "mp4"},
        {"secondary host: decoded path", "https://vd.jorvista.cn/v/a%20b.mp4?e=3", "/v/a b.mp4",
         "mp4"},
        {"secondary host, no suffix", "https://vd.jorvista.cn/v/clip?e=4", "/v/clip", ""},
        {"other host: whole address", "https://img.jorvista.cn/private/show/a.mp4?e=1&token=x",
         img + "/private/show/a.mp4?e=1&token=x", "mp4"},
        {"other host, fragment kept", "https://img.jorvista.cn/m/a.mp3#t=10", img + "/m/a.mp3#t=10",
         "mp3"},
        {"no suffix", "https://img.jorvista.cn/music/track", img + "/music/track", ""},
        {"dot ends the name", "https://img.jorvista.cn/music/track.", img + "/music/track.", ""},
        {"hidden name", "https://img.jorvista.cn/music/.profile", img + "/music/.profile", ""},
        {"last of several dots", "https://img.jorvista.cn/a.tar.gz", img + "/a.tar.gz", "gz"},
        {"trailing slash", "https://img.jorvista.cn/a.mp4/", img + "/a.mp4/", "mp4"},
        {"case kept", "https://img.jorvista.cn/A.MP4", img + "/A.MP4", "MP4"},
        {"sixteen characters", "https://img.jorvista.cn/a.abcdefghij012345",
         img + "/a.abcdefghij012345", "abcdefghij012345"},
        {"seventeen characters", "https://img.jorvista.cn/a.abcdefghij0123456",
         img + "/a.abcdefghij0123456", ""},
        {"escaped question mark", "https://img.jorvista.cn/v.mp4%3Fx", img + "/v.mp4%3Fx", ""},
        {"escaped climb out", "https://img.jorvista.cn/v.%2E%2E%2F%2E%2E%2Fetc",
         img + "/v.%2E%2E%2F%2E%2E%2Fetc", ""},
        {"escaped slashes", "https://img.jorvista.cn/v.mp4%2F..%2Fx", img + "/v.mp4%2F..%2Fx", ""},
        {"escaped slash inside suffix", "https://img.jorvista.cn/v.m%2Fp4", img + "/v.m%2Fp4", ""},
        {"NUL byte", "https://img.jorvista.cn/v.mp4%00x", img + "/v.mp4%00x", ""},
        {"non-ASCII suffix", "https://img.jorvista.cn/v.%E8%A7%86%E9%A2%91",
         img + "/v.%E8%A7%86%E9%A2%91", ""},
        {"non-ASCII letter", "https://img.jorvista.cn/v.mp%C3%B6", img + "/v.mp%C3%B6", ""},
        {"backslash", "https://img.jorvista.cn/v.a%5C..%5Cb", img + "/v.a%5C..%5Cb", ""},
    };
    // Every name must be 32 hex digits, a dot, then up to sixteen ASCII letters or digits. An
    // escaped slash, dot, question mark, NUL, backslash or non-ASCII byte in the suffix drops the
    // suffix entirely.
    const std::regex plainName("[0-9a-f]{32}\\.[A-Za-z0-9]{0,16}");
    for (const auto& cache : kCaches) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(cache.name) + ": " + c.name);
            const fs::path file = cache.file(url(c.address));
            // The dot is always there. With no usable suffix the name ends in a bare dot, which
            // the pattern's zero-length suffix allows.
            EXPECT_EQ(file.filename().string(), hexMd5(c.digestOf) + "." + c.suffix);
            EXPECT_EQ(file.parent_path(), cache.directory());
            EXPECT_TRUE(std::regex_match(file.filename().string(), plainName));
        }
    }
}

// Two signed links to one object on the secondary host differ only in expiry and token, so they
// must map to the same file. The same path on another host keeps its query in the digest and gets
// a different name.
TEST_F(IWFileCacheTest, SignedAddressesOfOneObjectShareAFile) {
    const auto first = IWResourceCache::getCacheFile(
        url("https://vd.jorvista.cn/private/show/a.mp4?e=1700000000&token=abc"));
    const auto second = IWResourceCache::getCacheFile(
        url("https://vd.jorvista.cn/private/show/a.mp4?e=1700003600&token=def"));
    const auto elsewhere = IWResourceCache::getCacheFile(
        url("https://img.jorvista.cn/private/show/a.mp4?e=1700000000&token=abc"));
    // Fixed expected names pin the hashing, so any change in which text is digested shows up here.
    EXPECT_EQ(first.filename(), "d675c4226e8c8e3991623d3abc343832.mp4");
    EXPECT_EQ(first, second);
    EXPECT_EQ(elsewhere.filename(), "895062a52eef689dbabb9056ad30b229.mp4");
}

TEST_F(IWFileCacheTest, TheSecondaryHostComesFromSettings) {
    // The secondary host comes from settings; only its host part counts, since a base with a path
    // still matches an address with another path.
    kit::Settings::shared().set("media.secondaryHost", "https://private.example.org/base/");
    const auto moved = url("https://private.example.org/v/a.mp4?e=1");
    const auto former = url("https://vd.jorvista.cn/v/a.mp4?e=1");
    EXPECT_EQ(IWResourceCache::getCacheFile(moved).filename(), hexMd5("/v/a.mp4") + ".mp4");
    // Once settings name another host, the built-in host is an ordinary host, so its whole address
    // is hashed.
    EXPECT_EQ(IWResourceCache::getCacheFile(former).filename(),
              hexMd5(former.absoluteString()) + ".mp4");

    // A base address without a host leaves every address named by its whole text.
    kit::Settings::shared().set("media.secondaryHost", "file:///base/");
    const auto local = url("file:///v/a.mp4");
    EXPECT_EQ(IWResourceCache::getCacheFile(local).filename(),
              hexMd5(local.absoluteString()) + ".mp4");
}

// checkCacheURL tests whether the mapped file exists. A re-signed address of a stored object
// therefore counts as cached, while a different object does not.
TEST_F(IWFileCacheTest, CheckCacheUrlSeesOnlyFilesPlacedForTheAddress) {
    const auto cached = url("https://vd.jorvista.cn/v/a.mp4?e=1");
    const auto resigned = url("https://vd.jorvista.cn/v/a.mp4?e=2");
    const auto other = url("https://vd.jorvista.cn/v/b.mp4?e=1");
    EXPECT_FALSE(IWResourceCache::checkCacheURL(cached));

    writeFile(IWResourceCache::getCacheFile(cached), 3);
    EXPECT_TRUE(IWResourceCache::checkCacheURL(cached));
    EXPECT_TRUE(IWResourceCache::checkCacheURL(resigned));
    EXPECT_FALSE(IWResourceCache::checkCacheURL(other));

    // The audio cache's file of the same address is not the video cache's.
    EXPECT_FALSE(fs::exists(IWSTKCache::getCacheFile(cached)));
}

// The link points at a 100000-byte file outside the folder. Counting only the link's own size, not
// 100000, proves links are not followed.
TEST_F(IWFileCacheTest, SizeCountsEveryItemAtAnyDepthWithoutFollowingLinks) {
    kit::testing::TempDir outside;
    writeFile(outside.path() / "big", 100000);
    for (const auto& cache : kCaches) {
        SCOPED_TRACE(cache.name);
        const fs::path dir = cache.directory();
        EXPECT_EQ(cache.size(), 0);
        EXPECT_TRUE(fs::is_directory(dir));

        writeFile(dir / "a.mp4", 1000);
        fs::create_directories(dir / "sub" / "deeper");
        writeFile(dir / "sub" / "b", 200);
        writeFile(dir / "sub" / "deeper" / "c", 30);
        fs::create_symlink(outside.path() / "big", dir / "link");
        // Expected total: 1230 bytes of file content plus the entry sizes of both subfolders and
        // of the link itself, as lstat reports them.
        const int64_t want = 1000 + 200 + 30 + linkSize(dir / "sub") +
                             linkSize(dir / "sub" / "deeper") + linkSize(dir / "link");
        EXPECT_EQ(cache.size(), want);
    }
}

// Clearing removes everything inside the folder, including subfolders and a link to a folder
// outside. It keeps the folder itself, the link's target and the other cache's files.
TEST_F(IWFileCacheTest, ClearEmptiesOnlyItsFolderAndCompletesOnceBeforeReturning) {
    kit::testing::TempDir outside;
    writeFile(outside.path() / "keep", 10);
    for (const auto& cache : kCaches) {
        SCOPED_TRACE(cache.name);
        const fs::path dir = cache.directory();
        writeFile(cache.file(url("https://img.jorvista.cn/a.mp4")), 50);
        fs::create_directories(dir / "sub");
        writeFile(dir / "sub" / "b", 5);
        fs::create_directory_symlink(outside.path(), dir / "linked");
        // The other cache's files must survive this one's clearing.
        const auto& other = &cache == &kCaches[0] ? kCaches[1] : kCaches[0];
        const fs::path otherFile = other.file(url("https://img.jorvista.cn/keep.mp3"));
        writeFile(otherFile, 7);

        // calls and calledOn show the completion runs once, on the calling thread, before
        // clearOnCompletion returns; the check inside it sees the folder already empty.
        int calls = 0;
        std::thread::id calledOn;
        cache.clearOnCompletion([&] {
            ++calls;
            calledOn = std::this_thread::get_id();
            EXPECT_TRUE(fs::is_empty(dir));
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(calledOn, std::this_thread::get_id());
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_TRUE(fs::is_empty(dir));
        EXPECT_EQ(cache.size(), 0);
        EXPECT_TRUE(fs::exists(outside.path() / "keep"));  // a link goes, not what it points at
        EXPECT_TRUE(fs::exists(otherFile));
    }
}

// clear is the form without a callback.
TEST_F(IWFileCacheTest, ClearWithoutCompletionRemovesTheFiles) {
    for (const auto& cache : kCaches) {
        SCOPED_TRACE(cache.name);
        const fs::path file = cache.file(url("https://vd.jorvista.cn/v/a.mp4?e=1"));
        writeFile(file, 64);
        // The folder itself survives clearing, so later lookups need not remake it; the null
        // completion that follows runs on an already empty folder.
        cache.clear();
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::is_directory(cache.directory()));
        cache.clearOnCompletion(nullptr);  // nothing to call, nothing to remove
        EXPECT_EQ(cache.size(), 0);
    }
}

}  // namespace
