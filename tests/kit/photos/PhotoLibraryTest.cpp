/*
 * Checks the shared photo library against a library folder under the test home. Each test adds
 * small generated JPEGs with chosen creation dates and extras. It then checks fetch order, what
 * survives a reopen, how a broken record is refused, smart and user albums, change notices sent on
 * a named queue thread, how authorisation gates fetches, and image requests through the default
 * and caching image managers. Because the library is one shared instance, each test's folder,
 * smart-album and observer settings carry over from call to call within that test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "kit/base/Files.h"
#include "kit/base/ProcessExit.h"
#include "kit/base/Settings.h"
#include "kit/image/JpegCodec.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::AssetCollectionSubtype;
using kit::AssetCollectionType;

// Builds a w x h picture with red fixed, green at 80 and blue rising from 0 at the left edge to
// 255 at the right, for example x = 63 of 64 gives 63 * 255 / 63 = 255. The std::max keeps a
// one-pixel-wide picture from dividing by zero.
std::vector<uint8_t> jpeg(int w, int h, uint8_t red) {
    kit::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {red, 80, static_cast<uint8_t>(x * 255 / std::max(1, w - 1)), 255});
    return *kit::JpegCodec::encode(image, 0.9);
}

class PhotoLibraryTest : public kit::testing::AppTest {
protected:
    // An ASSERT here ends the test before its body runs if the folder cannot be opened.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(library().open(home() / "Photos"));
    }
    // Always the process-wide instance, so a reopen or setting made through one call is what the
    // next call sees.
    kit::PhotoLibrary& library() { return kit::PhotoLibrary::shared(); }
    // The creation date overwrites whatever the caller put in extra. A failed add records a
    // non-fatal failure and returns an empty identifier, so the test carries on and fails on its
    // own checks.
    std::string add(double created, kit::PhotoLibrary::NewAsset extra = {}) {
        extra.creationDate = kit::Date::fromTimeIntervalSince1970(created);
        auto id = library().addAsset(jpeg(64, 48, 200), extra);
        EXPECT_TRUE(id) << id.error();
        return id.valueOr("");
    }
    // Keeps the fetch result's order, so tests can compare orderings as plain vectors.
    static std::vector<std::string> ids(const kit::FetchResult<kit::Asset>& result) {
        std::vector<std::string> out;
        for (const auto& a : result)
            out.push_back(a->localIdentifier);
        return out;
    }
};

// Notices can arrive on the library's queue thread, so each change is copied under the mutex.
// Readers either take the same lock or wait with waitForNotices first.
struct Recorder : kit::PhotoLibraryChangeObserver {
    void photoLibraryDidChange(const kit::PhotoLibraryChange& change) override {
        std::lock_guard lock(mutex);
        changes.push_back(change);
    }
    std::mutex mutex;
    std::vector<kit::PhotoLibraryChange> changes;
};

TEST_F(PhotoLibraryTest, PhotosKeepTheirDatesAndPlacesAcrossAReopen) {
    const auto a = add(1'700'000'000, {.location = kit::PhotoLocation{30.25, 120.14}});
    const auto b = add(1'600'000'000, {.favorite = true});
    // By default the oldest creation date comes first: b (1.6e9) before a (1.7e9), although a was
    // added first. Passing false reverses this.
    EXPECT_EQ(ids(library().fetchAssets()), (std::vector<std::string>{b, a}));
    EXPECT_EQ(ids(library().fetchAssets(false)), (std::vector<std::string>{a, b}));

    // Opening the same folder again reads the assets back from the record on disk instead of
    // keeping what is in memory.
    ASSERT_TRUE(library().open(home() / "Photos"));  // read back from the record
    auto photo = library().assetWithIdentifier(a);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->creationDate.timeIntervalSince1970(), 1'700'000'000);
    EXPECT_EQ(photo->location, (kit::PhotoLocation{30.25, 120.14}));
    EXPECT_EQ(photo->pixelWidth, 64);
    EXPECT_FALSE(library().assetWithIdentifier(b)->location);
    // Three bytes are not a JPEG. The add fails with code 2 in the kit.photos domain, and the
    // count below shows that nothing was added.
    auto notJpeg = library().addAsset({1, 2, 3}, {});
    ASSERT_FALSE(notJpeg);
    EXPECT_EQ(notJpeg.error(), (kit::Error{"kit.photos", 2, "不是JPEG图片"}));
    EXPECT_EQ(library().fetchAssets().count(), 2u);
}

TEST_F(PhotoLibraryTest, AnUnreadableRecordKeepsTheLibraryShut) {
    struct Case {
        const char* name;
        std::string record;
    };
    // Each record is broken in a different way, and every one must fail with the same error code.
    const Case cases[] = {
        {"not JSON", "{ \"assets\": ["},
        {"a photo without its file", R"({"assets": [{"id": "a", "creation_date": 1}]})"},
        {"a file outside the library",
         R"({"assets": [{"id": "a", "file": "../a.jpg", "creation_date": 1}]})"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, Broken0, Broken1 and so on, so one case's record cannot affect
        // the next.
        const auto folder = home() / ("Broken" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(kit::writeFileAtomically(folder / kit::PhotoLibrary::kRecordName,
                                             c.record.data(), c.record.size()));
        auto opened = library().open(folder);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().domain, "kit.photos");
        EXPECT_EQ(opened.error().code, 1);
        // rfind with a start position of 0 matches only at the front, so this is a starts-with
        // check on the description.
        EXPECT_EQ(opened.error().description.rfind("照片库记录无法读取", 0), 0u) << opened.error();
        // Nothing of the broken record is shown, and nothing is written over it.
        kit::Settings::shared().set("device.photoLibrary.folder", (home() / "Device").string());
        EXPECT_EQ(library().fetchAssets().count(), 0u);
        EXPECT_EQ(library().folder(), home() / "Device");
        EXPECT_EQ(*kit::readFileBytes(folder / kit::PhotoLibrary::kRecordName),
                  std::vector<uint8_t>(c.record.begin(), c.record.end()));
    }
}

TEST_F(PhotoLibraryTest, SmartAlbumsAreFoundByWhatTheyAreAndAMissingOneIsNotThere) {
    // old has the later creation date but is added first. The clock then moves 40 days (3,456,000
    // seconds) before fresh is added.
    const auto old = add(1'500'000'000, {.screenshot = true});
    clock().setNow(
        kit::Date::fromTimeIntervalSince1970(clock().now().timeIntervalSince1970() + 40 * 86400));
    // The recently-added album holds fresh only, so it goes by when an asset was added on the test
    // clock, not by its creation date (1.4e9, the older of the two).
    const auto fresh = add(1'400'000'000, {.favorite = true});
    struct Case {
        AssetCollectionSubtype subtype;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {AssetCollectionSubtype::smartAlbumUserLibrary, {fresh, old}},
        {AssetCollectionSubtype::smartAlbumRecentlyAdded, {fresh}},
        {AssetCollectionSubtype::smartAlbumScreenshots, {old}},
        {AssetCollectionSubtype::smartAlbumFavorites, {fresh}},
    };
    for (const auto& c : cases) {
        // The subtype is cast to int so the trace prints a number for each case.
        SCOPED_TRACE(static_cast<int>(c.subtype));
        auto found = library().fetchAssetCollections(AssetCollectionType::smartAlbum, c.subtype);
        ASSERT_EQ(found.count(), 1u);
        EXPECT_EQ(found.firstObject()->subtype, c.subtype);
        EXPECT_EQ(ids(library().fetchAssetsInCollection(*found.firstObject())), c.want);
    }
    // After this only the listed subtypes exist, so the screenshots album is not found at all, and
    // an unfiltered smart-album fetch returns exactly two.
    library().setSmartAlbums({AssetCollectionSubtype::smartAlbumFavorites,
                              AssetCollectionSubtype::smartAlbumUserLibrary});
    EXPECT_TRUE(library()
                    .fetchAssetCollections(AssetCollectionType::smartAlbum,
                                           AssetCollectionSubtype::smartAlbumScreenshots)
                    .empty());
    EXPECT_EQ(library().fetchAssetCollections(AssetCollectionType::smartAlbum).count(), 2u);
}

TEST_F(PhotoLibraryTest, UserAlbumsFoldersAndDeletions) {
    const auto trip = library().createAlbum("西湖");
    const auto folder = library().createFolder("旅行");
    // inner sits inside the folder, so it does not count among the two top-level collections
    // below.
    const auto inner = library().createAlbum("黄山", folder);
    const auto a = add(1'600'000'000, {.album = trip});
    const auto b = add(1'500'000'000, {.album = trip});
    add(1'550'000'000, {.album = inner});
    auto top = library().fetchTopLevelUserCollections();
    ASSERT_EQ(top.count(), 2u);
    EXPECT_EQ(top.objectAtIndex(0)->localizedTitle, "西湖");
    EXPECT_TRUE(top.objectAtIndex(1)->isFolder);
    // A folder holds albums, not assets, so fetching assets from it gives an empty result.
    EXPECT_TRUE(library().fetchAssetsInCollection(*top.objectAtIndex(1)).empty());
    auto insideFolder = library().fetchCollectionsInFolder(*top.objectAtIndex(1));
    ASSERT_EQ(insideFolder.count(), 1u);
    EXPECT_EQ(insideFolder.firstObject()->localIdentifier, inner);
    // A regular album keeps the order photos were put in.
    EXPECT_EQ(ids(library().fetchAssetsInCollection(*top.objectAtIndex(0))),
              (std::vector<std::string>{a, b}));

    auto recorder = std::make_shared<Recorder>();
    library().registerChangeObserver(recorder);
    EXPECT_TRUE(library().deleteAsset(a));
    // A second delete of the same identifier fails and produces no notice; two changes are
    // expected, not three.
    EXPECT_FALSE(library().deleteAsset(a));
    const auto c = add(1'700'000'000);
    // Waits until the queued notices have been handed to the observers, so the vector can be read
    // afterwards.
    library().waitForNotices();
    ASSERT_EQ(recorder->changes.size(), 2u);
    EXPECT_EQ(recorder->changes[0].removedIdentifiers, (std::vector<std::string>{a}));
    EXPECT_EQ(recorder->changes[1].insertedIdentifiers, (std::vector<std::string>{c}));
    EXPECT_EQ(ids(library().fetchAssetsInCollection(*top.objectAtIndex(0))),
              (std::vector<std::string>{b}));

    // Once the recorder is unregistered, the next add reaches it no more and the count stays at 2.
    library().unregisterChangeObserver(recorder.get());
    add(1'800'000'000);
    library().waitForNotices();
    EXPECT_EQ(recorder->changes.size(), 2u);
}

TEST_F(PhotoLibraryTest, TheEndDeliversWhatWasSentThenJoinsTheNoticesThread) {
    using kit::testing::threadsNamed;
    const std::string queueThread = "kit.photos.changes";
    auto recorder = std::make_shared<Recorder>();
    library().registerChangeObserver(recorder);
    const auto first = add(1'600'000'000);
    // Registering an observer and adding an asset leaves exactly one thread with the queue's name.
    EXPECT_EQ(threadsNamed(queueThread), 1u);

    // Delivers the notice already sent before returning, so the recorder holds exactly the first
    // insert when checked.
    kit::endProcessServices();
    {
        std::lock_guard lock(recorder->mutex);
        ASSERT_EQ(recorder->changes.size(), 1u);
        EXPECT_EQ(recorder->changes[0].insertedIdentifiers, (std::vector<std::string>{first}));
    }
    // Joined: the kernel lets the thread's entry go within moments of its end.
    EXPECT_TRUE(
        loop().runUntil([&] { return threadsNamed(queueThread) == 0; }, std::chrono::seconds(10)));

    // Used again, as by a test's next case, the library sends its notices on a queue anew.
    const auto second = add(1'700'000'000);
    library().waitForNotices();
    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->changes.size(), 2u);
    EXPECT_EQ(recorder->changes[1].insertedIdentifiers, (std::vector<std::string>{second}));
}

TEST_F(PhotoLibraryTest, AuthorisationGatesEveryFetch) {
    // Added before the reset, so each case's reopen reads this one asset back from the record.
    add(1'600'000'000);
    struct Case {
        const char* setting;
        const char* grant;
        kit::PhotoAuthorizationStatus after;
    };
    // setting is the status before asking, and grant is what a request yields. An answer already
    // given, authorized or denied, stays as it was; only notDetermined takes the grant.
    const Case cases[] = {
        {"authorized", "denied", kit::PhotoAuthorizationStatus::authorized},
        {"denied", "authorized", kit::PhotoAuthorizationStatus::denied},
        {"notDetermined", "authorized", kit::PhotoAuthorizationStatus::authorized},
        {"notDetermined", "denied", kit::PhotoAuthorizationStatus::denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.grant);
        // Each case starts from a fresh library, so one case's answer cannot carry into the next.
        kit::PhotoLibrary::resetForTesting();
        ASSERT_TRUE(library().open(home() / "Photos"));
        kit::Settings::shared().set("device.photoLibrary.authorization", c.setting);
        kit::Settings::shared().set("device.photoLibrary.grant", c.grant);
        std::optional<kit::PhotoAuthorizationStatus> answer;
        library().requestAuthorization([&](kit::PhotoAuthorizationStatus s) { answer = s; });
        EXPECT_FALSE(answer) << "the answer comes on the main loop";
        runUntilIdle();
        EXPECT_EQ(answer, c.after);
        EXPECT_EQ(library().authorizationStatus(), c.after);
        // The asset is on disk in every case, yet a fetch returns it only when access is
        // authorized.
        EXPECT_EQ(library().fetchAssets().count(),
                  c.after == kit::PhotoAuthorizationStatus::authorized ? 1u : 0u);
    }
}

TEST_F(PhotoLibraryTest, ImageRequestsDeliverADegradedThenTheFinalImageOnTheMainLoop) {
    const auto id = add(1'600'000'000);
    auto photo = library().assetWithIdentifier(id);
    struct Case {
        const char* name;
        kit::Size target;
        kit::ImageContentMode mode;
        std::optional<kit::ImageRequestOptions> options;
        int width, height;
        size_t deliveries;
    };
    // full size returns the 64 x 48 original. fit scales by min(32/64, 32/48) = 0.5, giving 32 x
    // 24. fill scales by max(0.5, 0.667), giving 42.7, which rounds to 43, by 32. A 640 target
    // never enlarges the picture. highQualityFormat skips the degraded delivery.
    const Case cases[] = {
        {"full size", {0, 0}, kit::ImageContentMode::aspectFit, std::nullopt, 64, 48, 2},
        {"fit", {32, 32}, kit::ImageContentMode::aspectFit, std::nullopt, 32, 24, 2},
        {"fill", {32, 32}, kit::ImageContentMode::aspectFill, std::nullopt, 43, 32, 2},
        {"never larger", {640, 640}, kit::ImageContentMode::aspectFit, std::nullopt, 64, 48, 2},
        {"final only",
         {32, 32},
         kit::ImageContentMode::aspectFit,
         kit::ImageRequestOptions{kit::ImageRequestOptions::DeliveryMode::highQualityFormat},
         32,
         24,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::shared_ptr<const kit::Image>, kit::ImageRequestInfo>> got;
        kit::ImageManager::defaultManager().requestImage(
            photo, c.target, c.mode, c.options,
            [&](std::shared_ptr<const kit::Image> image, const kit::ImageRequestInfo& info) {
                EXPECT_TRUE(kit::isMainThread());
                got.emplace_back(image, info);
            });
        // Waits for the expected number of deliveries, then drains the loop and counts again, so
        // an extra delivery would be caught.
        ASSERT_TRUE(runUntil([&] { return got.size() == c.deliveries; }));
        runUntilIdle();
        ASSERT_EQ(got.size(), c.deliveries);
        EXPECT_EQ(got.back().second.degraded, false);
        EXPECT_EQ(got.back().first->pixelWidth(), c.width);
        EXPECT_EQ(got.back().first->pixelHeight(), c.height);
        // With two deliveries, the first is marked degraded and is narrower than the final image.
        if (c.deliveries == 2) {
            EXPECT_TRUE(got.front().second.degraded);
            EXPECT_LT(got.front().first->pixelWidth(), c.width);
        }
    }

    // A photo whose file went delivers once, without an image; a cancelled request nothing.
    std::filesystem::remove(photo->file);
    std::vector<kit::ImageRequestInfo> infos;
    kit::ImageManager::defaultManager().requestImage(
        photo, {0, 0}, kit::ImageContentMode::aspectFit, std::nullopt,
        [&](std::shared_ptr<const kit::Image> image, const kit::ImageRequestInfo& info) {
            EXPECT_FALSE(image);
            infos.push_back(info);
        });
    ASSERT_TRUE(runUntil([&] { return !infos.empty(); }));
    EXPECT_TRUE(infos.front().error);
    bool called = false;
    auto& manager = kit::ImageManager::defaultManager();
    const auto other = library().assetWithIdentifier(add(1'700'000'000));
    // Cancels right away with the identifier the request returned. The 200 ms run with a predicate
    // that is never true gives any stray delivery time to show up.
    manager.cancelImageRequest(manager.requestImage(
        other, {0, 0}, kit::ImageContentMode::aspectFit, std::nullopt,
        [&](std::shared_ptr<const kit::Image>, const kit::ImageRequestInfo&) { called = true; }));
    runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(called);
}

// Three identical 16 x 16 requests are all answered, but the manager holds only one decoded image.
// Stopping the cache empties it.
TEST_F(PhotoLibraryTest, TheCachingManagerDecodesEachSizeOnce) {
    auto photo = library().assetWithIdentifier(add(1'600'000'000));
    kit::CachingImageManager manager;
    int delivered = 0;
    for (int i = 0; i < 3; ++i)
        manager.requestImage(
            photo, {16, 16}, kit::ImageContentMode::aspectFit,
            kit::ImageRequestOptions{kit::ImageRequestOptions::DeliveryMode::highQualityFormat},
            [&](std::shared_ptr<const kit::Image>, const kit::ImageRequestInfo&) { ++delivered; });
    ASSERT_TRUE(runUntil([&] { return delivered == 3; }));
    EXPECT_EQ(manager.cachedImageCount(), 1u);
    manager.stopCachingImagesForAllAssets();
    EXPECT_EQ(manager.cachedImageCount(), 0u);
}

}  // namespace
