/*
 * Exercises a two-layer key-value cache: a memory layer with a cost limit over one file per key,
 * plus an index property list holding each key's dates. Each case runs in a test app whose clock
 * and main loop the test advances. A store enters memory at once and its file is written on a disk
 * queue. It also marks the index, which a main-loop timer saves once after kSaveDelay. So settle,
 * waitForDiskWork and flush are the calls that let queued work finish before a case looks at
 * files. The cases cover validity and purging on reopen, index coalescing, refused keys, value
 * kinds including images and an encrypted form, clearing, sizing, the key setting and the memory
 * layer.
 */
#include "storage/IWCache.h"

#include <fstream>

#include "kit/base/Paths.h"
#include "kit/base/PropertyList.h"
#include "kit/base/Settings.h"
#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Application.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using kit::PropertyValue;

class IWCacheTest : public kit::testing::AppTest {
protected:
    // Every open() on this folder builds a new cache over the same files, which is how cases check
    // what survived on disk.
    fs::path dir() const { return home() / "cachedir"; }
    std::shared_ptr<IWCache> open() { return IWCache::initWithCacheDirectory(dir()); }
    // Lets the coalesced index save (a main-loop timer handing work to the index queue) happen.
    void settle(const std::shared_ptr<IWCache>& cache, kit::Duration wait = IWCache::kSaveDelay) {
        cache->allKeys();
        cache->indexWriteCount();  // the index queue has scheduled its save by now
        // Advancing by the delay fires the main-loop timer, the second indexWriteCount waits for
        // the save it handed over, and waitForDiskWork then drains the file writes, so files and
        // index are both current when settle returns.
        advance(wait);
        cache->indexWriteCount();  // and has run it
        cache->waitForDiskWork();
    }
    // Copies the characters byte for byte, with no terminator, so bytes("abc") is three bytes
    // long.
    static IWCache::Data bytes(const std::string& s) { return IWCache::Data(s.begin(), s.end()); }
};

TEST_F(IWCacheTest, DefaultValidityLastsADayAndTheNextOpeningPurges) {
    auto cache = open();
    cache->setString("hello", "greeting");
    settle(cache);
    EXPECT_EQ(cache->stringForKey("greeting"), "hello");
    EXPECT_EQ(cache->dateForKey("greeting"),
              kit::Date::now().addingTimeInterval(86400 - IWCache::kSaveDelay.count()));
    EXPECT_TRUE(fs::exists(dir() / "greeting"));

    clock().advance(86400s);
    // Emptying memory makes the index answer, and it refuses the entry now that its valid date has
    // passed.
    cache->clearMemeryCache();
    EXPECT_FALSE(cache->hasCacheForKey("greeting"));
    EXPECT_FALSE(cache->stringForKey("greeting"));

    // Dropping the last reference ends this cache, and the next open purges expired entries, file
    // and index entry alike.
    cache.reset();
    auto reopened = open();
    EXPECT_TRUE(reopened->allKeys().empty());
    EXPECT_FALSE(fs::exists(dir() / "greeting"));
}

TEST_F(IWCacheTest, EntriesValidForDecadesSurviveAReopen) {
    auto cache = open();
    // 40 years is 1,261,440,000 s and 100 years is 3,153,600,000 s, the last past what a signed
    // 32-bit count holds; all three must read back after a reopen.
    const double year = 86400.0 * 365;
    for (double years : {40.0, 60.0, 100.0})
        cache->setString("v", "k" + std::to_string(int(years)), years * year);
    settle(cache);
    cache.reset();
    auto reopened = open();
    for (const char* key : {"k40", "k60", "k100"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reopened->stringForKey(key), "v");
        EXPECT_TRUE(fs::exists(dir() / key));
    }
}

TEST_F(IWCacheTest, FlushWritesAWaitingIndexAtOnceAndTheDelayedSaveAddsNothing) {
    auto cache = open();
    cache->setData(bytes("v"), "k");
    cache->flush();  // before the half-second delay has passed
    EXPECT_EQ(cache->indexWriteCount(), 1);
    auto index = kit::readPropertyListFile(dir() / IWCache::kIndexFileName);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->find("k"));
    EXPECT_TRUE(fs::exists(dir() / "k"));
    // When the timer fires after a flush, nothing is pending, so the write count stays at 1.
    advance(IWCache::kSaveDelay + 100ms);
    EXPECT_EQ(cache->indexWriteCount(), 1);
    cache->flush();  // nothing waiting: nothing written
    EXPECT_EQ(cache->indexWriteCount(), 1);
}

TEST_F(IWCacheTest, QuickStoresCoalesceIntoOneIndexWrite) {
    auto cache = open();
    for (int i = 0; i < 100; ++i)
        cache->setData(bytes("v" + std::to_string(i)), "k" + std::to_string(i));
    // As in settle, this first call lets the index queue schedule its save before the clock moves.
    cache->indexWriteCount();
    EXPECT_EQ(cache->indexWriteCount(), 0);
    // 400 ms is still inside the delay, and the next 100 ms reaches it: all 100 stores land in a
    // single write.
    advance(400ms);
    EXPECT_EQ(cache->indexWriteCount(), 0);
    advance(100ms);
    EXPECT_EQ(cache->indexWriteCount(), 1);
    auto index = kit::readPropertyListFile(dir() / IWCache::kIndexFileName);
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->is<PropertyValue::Dictionary>());
    EXPECT_EQ(index->get<PropertyValue::Dictionary>()->size(), 100u);
    ASSERT_TRUE(index->find("k42"));
    EXPECT_TRUE(index->find("k42")->find("ValidDate"));
    EXPECT_TRUE(index->find("k42")->find("CreateDate"));
}

TEST_F(IWCacheTest, NonPositiveValidityLivesOnlyInMemoryAndIsNeverPurged) {
    auto cache = open();
    // A validity of 0 still writes a file but gives no index entry. allKeys stays empty, and
    // clearCache, which empties the index, leaves that file in place, where getCacheSize still
    // counts it.
    cache->setData(bytes("x"), "fleeting", 0);
    settle(cache);
    EXPECT_TRUE(cache->hasCacheForKey("fleeting"));
    EXPECT_EQ(cache->dataForKey("fleeting"), bytes("x"));
    EXPECT_TRUE(cache->allKeys().empty());
    cache->clearMemeryCache();
    EXPECT_FALSE(cache->dataForKey("fleeting"));
    cache->clearCache();
    EXPECT_TRUE(fs::exists(dir() / "fleeting"));
    EXPECT_GE(cache->getCacheSize(), 1);
}

TEST_F(IWCacheTest, ExpiredEntryIsStillFoundWhileMemoryHoldsIt) {
    auto cache = open();
    cache->setData(bytes("abc"), "k", 10);
    // The memory layer answers without checking validity, so the expired entry is found until
    // memory is emptied.
    advance(11s);
    EXPECT_TRUE(cache->hasCacheForKey("k"));
    cache->clearMemeryCache();
    EXPECT_FALSE(cache->hasCacheForKey("k"));
}

TEST_F(IWCacheTest, RefusedKeysTouchNothingOutsideTheFolder) {
    auto cache = open();
    std::ofstream(home() / "outside") << "keep";
    // The index file's own name, empty and dot names, a path separator and an embedded NUL; the
    // NUL string is built with an explicit length of 3 so the NUL is kept.
    const std::string refused[] = {"IWCache.plist",       "", ".", "..", "../outside", "a/b",
                                   std::string("a\0b", 3)};
    for (const auto& key : refused) {
        SCOPED_TRACE(key);
        cache->setData(bytes("evil"), key);
        cache->copyFilePath(home() / "outside", key);
        cache->removeCacheForKey(key);
        EXPECT_FALSE(cache->hasCacheForKey(key));
    }
    settle(cache);
    EXPECT_TRUE(cache->allKeys().empty());
    std::ifstream in(home() / "outside");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    auto index = kit::readPropertyListFile(dir() / IWCache::kIndexFileName);
    EXPECT_FALSE(index && index->find("IWCache.plist"));
}

TEST_F(IWCacheTest, WriteThenRemoveOfOneKeyNeverLeavesTheStaleValue) {
    auto cache = open();
    // Fifty write-then-remove pairs over five keys, each value 64 KiB. The disk queue must run
    // them in order, so no removal is overtaken by its write.
    for (int round = 0; round < 50; ++round) {
        const std::string key = "k" + std::to_string(round % 5);
        cache->setData(IWCache::Data(64 * 1024, static_cast<uint8_t>(round)), key);
        cache->removeCacheForKey(key);
    }
    cache->waitForDiskWork();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(fs::exists(dir() / ("k" + std::to_string(i))));
}

TEST_F(IWCacheTest, KindsRoundTrip) {
    auto cache = open();
    PropertyValue object(PropertyValue::Dictionary{{"name", "西湖"}, {"n", int64_t{7}}});
    cache->setPlist(object, "plist");
    cache->setObject(object, "object");
    cache->setEncryptObject(object, "secret");
    cache->setString("中文", "text");
    cache->waitForDiskWork();
    cache->clearMemeryCache();  // answers come from the files
    EXPECT_EQ(cache->plistForKey("plist"), object);
    EXPECT_EQ(cache->objectForKey("object"), object);
    EXPECT_EQ(cache->encryptObjectForKey("secret"), object);
    EXPECT_EQ(cache->stringForKey("text"), "中文");
    // Each kind reads only as itself.
    EXPECT_FALSE(cache->objectForKey("plist"));
    EXPECT_FALSE(cache->encryptObjectForKey("object"));
    // A 0xff byte never occurs in UTF-8, so these bytes cannot read back as a string.
    cache->setData({0xff, 0xfe, 0x41}, "latin");
    EXPECT_FALSE(cache->stringForKey("latin"));
}

TEST_F(IWCacheTest, ImagesRoundTripAndIgnoreTheIndex) {
    auto cache = open();
    // A 3×2 image at scale 2 with two set pixels and a rotated orientation: the round trip must
    // keep pixels, scale and orientation.
    kit::Image image(3, 2, kit::PixelFormat::RGBA8, 2.0);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(2, 1, {0, 0, 255, 128});
    image.setOrientation(kit::ImageOrientation::Right);
    cache->setImage(image, "photo", 10);
    cache->waitForDiskWork();

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        auto read = cache->imageForKey("photo");
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->samePixels(image));
        EXPECT_EQ(read->scale(), 2.0);
        EXPECT_EQ(read->orientation(), kit::ImageOrientation::Right);
    };
    check("from memory");
    cache->clearMemeryCache();
    check("from the file");
    // Expired: the index no longer has it, but the file does.
    advance(11s);
    cache->clearMemeryCache();
    EXPECT_FALSE(cache->hasCacheForKey("photo"));
    check("expired, from the file");

    // Nothing is stored for an image that cannot be archived; other kinds do not read as images.
    cache->setImage(kit::Image(), "empty");
    EXPECT_FALSE(cache->hasCacheForKey("empty"));
    EXPECT_EQ(cache->imageForKey("empty"), nullptr);
    // A dictionary naming an image class is still an object, not an archived image.
    cache->setObject(PropertyValue(PropertyValue::Dictionary{{"$class", "UIImage"}}), "object");
    cache->setString("text", "text");
    cache->waitForDiskWork();
    cache->clearMemeryCache();
    EXPECT_EQ(cache->imageForKey("object"), nullptr);
    EXPECT_EQ(cache->imageForKey("text"), nullptr);
    EXPECT_EQ(cache->imageForKey("missing"), nullptr);
}

TEST_F(IWCacheTest, EncryptedLayoutPadsToWholeBlocks) {
    auto cache = open();
    // An archive of a text value is 4 magic + 1 tag + 4 length + the text.
    struct Case {
        size_t textLength;
        size_t stored;
    };
    // The stored bytes are the ciphertext. The sizes fit 4 more bytes before rounding up to
    // 16-byte blocks: 19 → 28 + 4 = 32; 20 → 29 + 4 = 33, which needs a third block, 48; and 3 →
    // 12 + 4 = 16.
    const Case cases[] = {{19, 32}, {20, 48}, {3, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textLength);
        cache->setEncryptObject(PropertyValue(std::string(c.textLength, 'a')), "e");
        ASSERT_TRUE(cache->dataForKey("e"));
        EXPECT_EQ(cache->dataForKey("e")->size(), c.stored);
        EXPECT_EQ(cache->encryptObjectForKey("e"), PropertyValue(std::string(c.textLength, 'a')));
    }
}

TEST_F(IWCacheTest, CorruptedEncryptedFilesReadAsAbsent) {
    auto cache = open();
    cache->setEncryptObject(PropertyValue("value"), "e");
    cache->waitForDiskWork();
    struct Case {
        const char* name;
        IWCache::Data bytes;
        bool readable;
    };
    IWCache::Data valid = *cache->dataForKey("e");
    IWCache::Data partial = valid;
    partial.push_back(1);
    // Thirty-two identical bytes, two whole blocks that do not decrypt to a valid layout.
    IWCache::Data garbage(32, 0x5a);
    IWCache::Data shortFile(valid.begin(), valid.begin() + 3);
    // A length field claiming more than the file holds.
    auto aes = cache->aes();
    // A single block whose first two bytes are 0xff. It is encrypted with the cache's own key, so
    // it decrypts, but the length it starts with exceeds the file.
    IWCache::Data claim(16, 0);
    claim[0] = 0xff;
    claim[1] = 0xff;
    // A stray partial block after whole ones is ignored; the rest are refused, never misread.
    const Case cases[] = {{"trailing partial block", partial, true},
                          {"garbage", garbage, false},
                          {"three bytes", shortFile, false},
                          {"oversized length", aes.aesEncryptData(claim), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file in place, then empties memory, so the read goes to the
        // file.
        std::ofstream(dir() / "e", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        cache->clearMemeryCache();
        auto read = cache->encryptObjectForKey("e");
        EXPECT_EQ(read.has_value(), c.readable);
        if (read) {
            EXPECT_EQ(*read, PropertyValue("value"));
        }
    }
}

TEST_F(IWCacheTest, ClearEmptiesIndexKeepsUnindexedFilesAndCallsBackOnce) {
    auto cache = open();
    cache->setString("a", "a");
    cache->setString("b", "b");
    std::ofstream(dir() / "stray") << "not indexed";
    settle(cache);
    int calls = 0;
    cache->clearCacheOnCompletion([&] { ++calls; });
    // The completion has run once by the time clearCacheOnCompletion returns.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cache->allKeys().empty());
    EXPECT_FALSE(cache->stringForKey("a"));
    settle(cache);
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // The cleared entries' files are gone. The index file and the stray file, which was never
    // indexed, remain.
    EXPECT_EQ(left, (std::vector<std::string>{"IWCache.plist", "stray"}));
}

// Only clearing again (or emptying the memory layer) is off limits inside the completion; other
// calls on the same cache, a store among them, go through.
TEST_F(IWCacheTest, ClearCompletionMayUseTheSameCache) {
    auto cache = open();
    cache->setString("old", "a");
    cache->clearCacheOnCompletion([&] {
        EXPECT_FALSE(cache->hasCacheForKey("a"));
        cache->setString("after", "b");
        cache->removeCacheForKey("a");
    });
    // The store made inside the completion comes after the clear, so it survives, and it is the
    // only key left.
    EXPECT_EQ(cache->stringForKey("b"), "after");
    EXPECT_EQ(cache->allKeys(), std::vector<std::string>{"b"});
}

TEST_F(IWCacheTest, SizeCountsEveryFileWithTheIndex) {
    auto cache = open();
    // A fresh cache counts 0 bytes and has already made its folder.
    EXPECT_EQ(cache->getCacheSize(), 0);
    EXPECT_TRUE(fs::is_directory(dir()));
    cache->setData(IWCache::Data(1000, 1), "a");
    cache->setData(IWCache::Data(24, 1), "b");
    settle(cache);
    auto indexSize = static_cast<int64_t>(fs::file_size(dir() / IWCache::kIndexFileName));
    // The two files hold 1000 + 24 = 1024 bytes, and the index file is counted on top.
    EXPECT_EQ(cache->getCacheSize(), 1024 + indexSize);
}

TEST_F(IWCacheTest, UnreadableIndexOpensEmptyAndLeavesItsFiles) {
    fs::create_directories(dir());
    // Text that does not parse as a property list: the cache opens empty rather than failing. It
    // deletes nothing and serves nothing from the file it does not know.
    std::ofstream(dir() / IWCache::kIndexFileName) << "<<<not a plist";
    std::ofstream(dir() / "orphan") << "data";
    auto cache = open();
    EXPECT_TRUE(cache->allKeys().empty());
    EXPECT_TRUE(fs::exists(dir() / "orphan"));
    EXPECT_FALSE(cache->hasCacheForKey("orphan"));
}

TEST_F(IWCacheTest, DatesCanBeSetAndCopiedFilesReplaceWhole) {
    auto cache = open();
    auto created = kit::Date::fromTimeIntervalSince1970(1700000000);
    cache->setData(bytes("x"), "k", 100, created);
    EXPECT_EQ(cache->createDateForKey("k"), created);
    auto later = kit::Date::fromTimeIntervalSince1970(1700000100);
    cache->setCreateDate(later, "k");
    EXPECT_EQ(cache->createDateForKey("k"), later);
    // Clearing the valid date leaves the create date and removes the date dateForKey reports.
    cache->setCacheValidDate(std::nullopt, later, "k");
    EXPECT_FALSE(cache->dateForKey("k"));

    std::ofstream(home() / "one") << "first";
    std::ofstream(home() / "two") << "second";
    cache->copyFilePath(home() / "one", "file");
    // The second copy replaces the whole file rather than merging with the first.
    cache->copyFilePath(home() / "two", "file");
    cache->waitForDiskWork();
    auto data = cache->dataForKey("file");
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "second");
}

TEST_F(IWCacheTest, GlobalCacheLivesUnderTheBundleIdentifierInCaches) {
    auto cache = IWCache::globalCache();
    // globalCache and currentCache give the same instance, kept in a folder under the caches
    // folder named for the app's identifier.
    EXPECT_EQ(cache, IWCache::currentCache());
    EXPECT_EQ(cache->directory(), kit::Paths::caches() / "cn.jorvista.jorvista" / "IWCache");
    EXPECT_TRUE(fs::is_directory(cache->directory()));
}

}  // namespace

namespace {

TEST_F(IWCacheTest, KeySettingThatIsNotAKeyFallsBackToTheShippedOne) {
    // The shipped key's ciphertext of a fixed 16-byte block serves as a fingerprint: equal output
    // means the same key was used.
    const IWCache::Data block(16, 0x42);
    const auto shipped = open()->aes().aesEncryptData(block);
    struct Case {
        const char* key;
        bool shippedExpected;
    };
    // Two characters, and 32 characters with one that is not a hex digit, both fall back to the
    // shipped key; 32 hex digits are taken as the key.
    const Case cases[] = {{"zz", true},
                          {"3A7F1C9E5B2D804F6E1A9C3B7D5F2E0G", true},
                          {"000102030405060708090A0B0C0D0E0F", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        kit::Settings::shared().set("cache.aesKey", c.key);
        EXPECT_EQ(open()->aes().aesEncryptData(block) == shipped, c.shippedExpected);
    }
}

// Entries stored for 0 seconds have no index entry: only the memory layer can answer them, so
// whether it still holds one shows in hasCacheForKey.
TEST_F(IWCacheTest, TheMemoryLayerKeepsToItsCostLimitDroppingTheLeastRecentlyUsed) {
    auto cache = open();
    EXPECT_EQ(cache->memoryCostLimit(), IWCache::kDefaultMemoryCostLimit);
    // Limit 10: "a" and "b" at 4 bytes each cost 8.
    cache->setMemoryCostLimit(10);
    cache->setData(bytes("aaaa"), "a", 0);
    cache->setData(bytes("bbbb"), "b", 0);
    cache->waitForDiskWork();
    EXPECT_EQ(cache->dataForKey("a"), bytes("aaaa"));  // "a" is now the more recently used
    // Adding "c" would make 12, so "b", used least recently since "a" was read, is dropped: 4 + 4
    // = 8.
    cache->setData(bytes("cccc"), "c", 0);
    cache->waitForDiskWork();
    EXPECT_EQ(cache->memoryCost(), 8u);
    EXPECT_TRUE(cache->hasCacheForKey("a"));
    EXPECT_FALSE(cache->hasCacheForKey("b")) << "the least recently used leaves first";
    EXPECT_TRUE(cache->hasCacheForKey("c"));

    cache->setData(bytes("cccccc"), "c", 0);  // replacing counts the new size only
    cache->waitForDiskWork();
    EXPECT_EQ(cache->memoryCost(), 10u);
    // 13 bytes exceed the whole limit of 10, so the entry is refused without evicting anything.
    cache->setData(bytes("far too large"), "big", 0);
    cache->waitForDiskWork();
    EXPECT_FALSE(cache->hasCacheForKey("big")) << "larger than the whole limit: not kept";
    EXPECT_TRUE(cache->hasCacheForKey("a")) << "and it pushed nothing out";

    // Asking for "a" just now was a use too: a lower limit lets "c" go first.
    cache->setMemoryCostLimit(6);
    EXPECT_EQ(cache->memoryCost(), 4u);
    EXPECT_FALSE(cache->hasCacheForKey("c"));
    EXPECT_TRUE(cache->hasCacheForKey("a"));
}

TEST_F(IWCacheTest, AMemoryWarningEmptiesTheMemoryLayerAndLeavesTheFiles) {
    auto cache = open();
    cache->setData(bytes("memory only"), "fleeting", 0);
    cache->setString("on disk", "kept");
    cache->waitForDiskWork();
    ASSERT_TRUE(cache->hasCacheForKey("fleeting"));
    ASSERT_GT(cache->memoryCost(), 0u);

    // The warning empties the memory layer. Reading "kept" then loads it from its file and holds
    // it in memory again.
    kit::Application::shared().receiveMemoryWarning();
    EXPECT_EQ(cache->memoryCost(), 0u);
    EXPECT_FALSE(cache->hasCacheForKey("fleeting"));
    EXPECT_EQ(cache->stringForKey("kept"), "on disk") << "read back from its file";
    EXPECT_GT(cache->memoryCost(), 0u) << "and held in memory again";

    // A cache that has gone hears nothing more.
    cache.reset();
    // Passes as long as the warning, sent after the cache is gone, reaches no dead cache.
    kit::Application::shared().receiveMemoryWarning();
}

}  // namespace
