/*
 * Tests the photo-picking engine against the kit's photo library, opened on a folder of real JPEG
 * files under the test home. Each photo is added through addPhoto, which waits until the library's
 * notices are delivered and the loop is idle, so the engine always sees a settled library. The
 * tests cover how smart and user albums are found, the order, size and metadata of read photos, a
 * single failure answer for unreadable photos, and change notices that reach the handler only on
 * the main loop and only while the engine lives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/image/JpegCodec.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/testing/AppTest.h"
#include "publishing/IWPhotoPickingEngine.h"
#include "tests/app/publishing/TestPhotos.h"

namespace {

using jvtest::kFirstPhoto;

// The engine against the kit's photo library in a folder of real JPEG files.
class PhotoPickingEngineTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // If the library cannot open, the ASSERT stops the test before any engine is made.
        ASSERT_TRUE(library().open(home() / "Photos"));
        engine = IWPhotoPickingEngine::create();
    }
    void TearDown() override {
        // The engine goes first, then pending library notices are drained and the loop is run dry,
        // so that work ends before the base fixture tears down.
        engine.reset();
        library().waitForNotices();
        runUntilIdle();
        AppTest::TearDown();
    }
    static kit::PhotoLibrary& library() { return kit::PhotoLibrary::shared(); }

    // A photo of 160 x 120 pixels a day after the one before; red tells them apart.
    std::string addPhoto(int i, kit::PhotoLibrary::NewAsset photo = {}) {
        auto id = jvtest::addTestPhoto(i, 160, 120, photo);
        EXPECT_TRUE(id.has_value());
        library().waitForNotices();
        runUntilIdle();
        // A failed add is already reported by the EXPECT above, and the empty id lets the test go
        // on.
        return id.value_or("");
    }
    void damage(const std::string& id) {
        // Truncates the asset's file and writes text in its place, so decoding fails while the
        // asset stays listed in the library.
        std::ofstream damaged(library().assetWithIdentifier(id)->file, std::ios::trunc);
        damaged << "not a picture";
    }
    static std::vector<std::string> idsOf(const kit::FetchResult<kit::Asset>& assets) {
        std::vector<std::string> ids;
        for (const auto& asset : assets)
            ids.push_back(asset->localIdentifier);
        return ids;
    }

    std::shared_ptr<IWPhotoPickingEngine> engine;
};

TEST_F(PhotoPickingEngineTest, SmartAlbumsGoByKindAndUserAlbumsLeaveFoldersOut) {
    const auto plain = addPhoto(0);
    const auto favourite = addPhoto(1, {.favorite = true});
    const auto screenshot = addPhoto(2, {.screenshot = true});
    const auto folder = library().createFolder("旅行");
    const auto lake = library().createAlbum("西湖");
    // This album lives in the folder, so userAlbums must leave it out along with the folder.
    library().createAlbum("灵隐", folder);  // inside the folder: not at the top
    const auto inLake = addPhoto(3, {.album = lake});

    struct Case {
        const char* name;
        std::vector<kit::AssetCollectionSubtype> device;
        size_t screenshots;
        size_t favourites;
    };
    const Case cases[] = {
        {"every smart album",
         {kit::AssetCollectionSubtype::smartAlbumUserLibrary,
          kit::AssetCollectionSubtype::smartAlbumRecentlyAdded,
          kit::AssetCollectionSubtype::smartAlbumScreenshots,
          kit::AssetCollectionSubtype::smartAlbumFavorites},
         1,
         1},
        // Listed in another order and without screenshots: found by kind, the missing one empty.
        {"no screenshots",
         {kit::AssetCollectionSubtype::smartAlbumFavorites,
          kit::AssetCollectionSubtype::smartAlbumRecentlyAdded},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the smart albums the device lists before the engine is asked again.
        library().setSmartAlbums(c.device);
        const auto smart = engine->smartAlbums();
        EXPECT_EQ(idsOf(smart[IWPhotoPickingEngine::allPhotos]),
                  (std::vector<std::string>{plain, favourite, screenshot, inLake}))
            << "all photos, oldest first, even where the device lists no such album";
        EXPECT_EQ(smart[IWPhotoPickingEngine::recentlyAdded].count(), 4u);
        // The ASSERT on the count guards the firstObject call below; the second case has no
        // screenshots to read.
        ASSERT_EQ(smart[IWPhotoPickingEngine::screenshots].count(), c.screenshots);
        if (c.screenshots) {
            EXPECT_EQ(smart[IWPhotoPickingEngine::screenshots].firstObject()->localIdentifier,
                      screenshot);
        }
        ASSERT_EQ(smart[IWPhotoPickingEngine::favourites].count(), c.favourites);
        // c.favourites is 1 in both cases, and the ASSERT above ensures firstObject exists.
        EXPECT_EQ(smart[IWPhotoPickingEngine::favourites].firstObject()->localIdentifier,
                  favourite);
    }
    const auto albums = engine->userAlbums();
    ASSERT_EQ(albums.size(), 1u) << "the folder and the album inside it are not listed";
    EXPECT_EQ(albums[0].title, "西湖");
    EXPECT_EQ(idsOf(albums[0].assets), (std::vector<std::string>{inLake}));
}

TEST_F(PhotoPickingEngineTest, PickedPhotosComeInTheOrderGivenWithTheirDatesAndPlace) {
    const auto first = addPhoto(0);
    const auto second = addPhoto(1);
    const auto third = addPhoto(2);
    // The photos are ticked as third then first, the reverse of library order, so the answer's
    // order can only come from this list.
    std::vector<kit::AssetPtr> ticked = {library().assetWithIdentifier(third),
                                         library().assetWithIdentifier(first)};
    std::optional<kit::Result<IWPickedPhotos>> answer;
    engine->readPhotos(ticked, {80, 80}, [&](kit::Result<IWPickedPhotos> r) { answer = r; });
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok());
    const auto& photos = answer->value();
    ASSERT_EQ(photos.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& asset = *ticked[i];
        ASSERT_TRUE(photos[i]);
        // Fitted into 80 x 80: the final image, not the quarter-size stand-in.
        EXPECT_EQ(photos[i]->pixelWidth(), 80);
        // 160 x 120 fitted into 80 x 80 keeps its 4:3 shape, giving 80 x 60.
        EXPECT_EQ(photos[i]->pixelHeight(), 60);
        EXPECT_EQ(photos[i]->creationDate(), asset.creationDate);
        EXPECT_EQ(photos[i]->modificationDate(), asset.modificationDate);
        ASSERT_TRUE(photos[i]->location());
        EXPECT_DOUBLE_EQ(photos[i]->location()->coordinate.latitude, asset.location->latitude);
        EXPECT_EQ(photos[i]->location()->timestamp, asset.creationDate);
    }
    // Red grows with the photo's index, so the third photo (index 2) reads redder at (10, 10) than
    // the first.
    EXPECT_GT(photos[0]->pixel(10, 10).r, photos[1]->pixel(10, 10).r + 40)
        << "the photo ticked first comes first";
    (void)second;

    std::optional<kit::Result<IWPickedPhotos>> none;
    // There is no runUntil before the check, so an empty list must call back before readPhotos
    // returns.
    engine->readPhotos({}, {80, 80}, [&](kit::Result<IWPickedPhotos> r) { none = r; });
    ASSERT_TRUE(none) << "nothing to read answers at once";
    EXPECT_TRUE(none->ok() && none->value().empty());
}

TEST_F(PhotoPickingEngineTest, AnUnreadablePhotoFailsTheReadingOnceAndItsThumbnail) {
    const auto good = addPhoto(0);
    const auto bad = addPhoto(1);
    const auto alsoBad = addPhoto(2);
    damage(bad);
    damage(alsoBad);
    int answers = 0;
    std::optional<kit::Error> error;
    engine->readPhotos({library().assetWithIdentifier(good), library().assetWithIdentifier(bad),
                        library().assetWithIdentifier(alsoBad)},
                       {80, 80}, [&](kit::Result<IWPickedPhotos> r) {
                           ++answers;
                           if (!r.ok()) error = r.error();
                       });
    ASSERT_TRUE(runUntil([&] { return answers > 0; }));
    // After the first answer the loop runs dry, so any second answer from the other bad photo
    // would be counted.
    runUntilIdle();
    EXPECT_EQ(answers, 1) << "the second bad photo does not answer again";
    ASSERT_TRUE(error);

    struct Case {
        std::string id;
        bool readable;
    };
    // Thumbnails are checked for the good photo and for one damaged photo.
    for (const Case& c : {Case{good, true}, Case{bad, false}}) {
        SCOPED_TRACE(c.id);
        int calls = 0;
        std::shared_ptr<const kit::Image> image;
        engine->thumbnail(library().assetWithIdentifier(c.id), kit::ImageContentMode::aspectFit,
                          [&](kit::Result<std::shared_ptr<const kit::Image>> r) {
                              ++calls;
                              if (r.ok()) image = r.value();
                          });
        ASSERT_TRUE(runUntil([&] { return calls > 0; }));
        runUntilIdle();
        EXPECT_EQ(calls, 1) << "the quick stand-in is not answered";
        EXPECT_EQ(image != nullptr, c.readable);
        if (image) {
            // No target size is passed, so the aspect-fit thumbnail comes back at the photo's full
            // 160 x 120.
            EXPECT_EQ(image->pixelWidth(), 160) << "the photo's own size";
            EXPECT_EQ(image->pixelHeight(), 120);
        }
    }
}

TEST_F(PhotoPickingEngineTest, ChangesReachTheHandlerOnTheMainLoopWhileTheEngineLives) {
    const auto a = addPhoto(0);
    const auto b = addPhoto(1);
    // The snapshot is taken before any deletion, so it holds both a and b.
    const auto snapshot = engine->allPhotosAlbum();
    int changes = 0;
    engine->observeChanges([&] { ++changes; });
    ASSERT_TRUE(library().deleteAsset(a));
    library().waitForNotices();
    // waitForNotices lets the library's queue post, but the handler runs on the main loop, so
    // nothing is counted until the loop turns.
    EXPECT_EQ(changes, 0) << "not on the library's queue";
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    // The snapshot held a and b; after a is deleted, only b is still in the library.
    EXPECT_EQ(idsOf(engine->stillInLibrary(snapshot)), (std::vector<std::string>{b}));

    ASSERT_TRUE(library().deleteAsset(b));  // queued before the engine goes
    library().waitForNotices();
    // The notice for b is already queued, but the engine is dropped before the loop delivers it,
    // so the count stays at 1.
    engine.reset();
    runUntilIdle();
    EXPECT_EQ(changes, 1);
}

}  // namespace
