/*
 * Drives the photo picker screens as a user would, through a window whose root presents a
 * navigation controller. The album list sits at the bottom of that controller and the grid of all
 * photos on top. Taps, the OK button and alert buttons are injected, and the clock is advanced so
 * animations and dismissals complete. The tests check the limit and its alert, tick order, the
 * spinner and the unreadable-photo toast while confirming, album rows, deletions while the picker
 * is open, and notices queued for a closed picker.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/image/JpegCodec.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "publishing/IWRootAlbumListViewController.h"
#include "publishing/IWShowAndPickerViewController.h"
#include "publishing/MyTableViewCell.h"
#include "tests/app/publishing/TestPhotos.h"

using namespace std::chrono_literals;

namespace {

using jvtest::kFirstPhoto;

class PhotoPickingTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(library().open(home() / "Photos"));
        window = std::make_shared<kit::Window>();
        root = std::make_shared<kit::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // A picker that is still presented is dismissed without animation and the loop is run
        // before window and root are dropped. Alerts and library notices are cleared after that.
        if (root->presentedViewController()) root->dismiss(false);
        runUntilIdle();
        window.reset();
        root.reset();
        kit::AlertView::dismissAll();
        library().waitForNotices();
        runUntilIdle();
        AppTest::TearDown();
    }
    static kit::PhotoLibrary& library() { return kit::PhotoLibrary::shared(); }

    // Photos a day apart, oldest first; the i-th is at (30 + i/100, 120) and red i * 40.
    std::vector<std::string> addPhotos(int count, kit::PhotoLibrary::NewAsset base = {}) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            // value() throws if a photo cannot be added, which ends the test there.
            ids.push_back(jvtest::addTestPhoto(i, 120, 90, base).value());
        }
        library().waitForNotices();
        runUntilIdle();
        return ids;
    }

    // The picker as the travel-note editor presents it: the album list at the root, the grid
    // over all photos pushed on it.
    void present(int64_t limit) {
        albums = std::make_shared<IWRootAlbumListViewController>();
        // The list and the grid are given the same limit.
        albums->getParmaterWithYouWantSelectedPhtotsAmount(limit);
        nav = std::make_shared<kit::NavigationController>();
        nav->setViewControllers({albums}, false);
        grid = std::make_shared<IWShowAndPickerViewController>(limit);
        grid->getSelectedPhotosBack(
            [this](const IWPickedPhotos& photos) { picked.push_back(photos); });
        // The grid is pushed without animation on top of the list, so going back from the grid
        // reaches the list.
        nav->push(grid, false);
        albums->setPhotosCallback(grid->photosCallback());
        ASSERT_TRUE(root->present(nav, false));
        // The clock moves by one transition and the loop runs, so the presentation has settled
        // before the test taps.
        advance(kit::ViewController::transitionDuration);
        runUntilIdle();
    }
    void tapPhoto(size_t index) {
        // Only a cell the collection view has made can be tapped, and the 500 ms let the tick's
        // effects settle.
        ASSERT_TRUE(grid->collectionview()->cellForItem({0, index})) << "photo " << index;
        grid->collectionview()->tapItem({0, index});
        advance(500ms);
    }
    void confirm() {
        kit::TouchInjector::tap(*grid->OKButton());
        ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
        // One second lets the picker close after it answers.
        advance(1s);
    }
    bool barShown() const {
        // The bar counts as shown when its top edge lies above the bottom of the grid's view; when
        // hidden, it sits at or below that edge.
        return grid->showAndSureBtnView()->frame().minY() < grid->view()->bounds().size.height;
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<IWRootAlbumListViewController> albums;
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<IWShowAndPickerViewController> grid;
    std::vector<IWPickedPhotos> picked;
};

TEST_F(PhotoPickingTest, TheLimitIsClampedAndALimitOfOneReturnsTheTappedPhotoAtOnce) {
    // The limit is clamped to the range 1 through 9: 12 gives 9 and 0 gives 1.
    EXPECT_EQ(IWShowAndPickerViewController(12).maxAmount(), 9);
    EXPECT_EQ(IWShowAndPickerViewController(0).maxAmount(), 1);
    addPhotos(3);
    present(1);
    ASSERT_EQ(grid->allPhotosResult().count(), 3u);
    tapPhoto(1);
    // With a limit of one, the tap itself answers, with no OK tap.
    ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
    ASSERT_EQ(picked.front().size(), 1u);
    const auto& photo = *picked.front().front();
    // Photo 1 is a day after the first, at kFirstPhoto + 86400 seconds, and its latitude is 30 +
    // 1/100 = 30.01.
    EXPECT_EQ(photo.creationDate().timeIntervalSince1970(), kFirstPhoto + 86400);
    ASSERT_TRUE(photo.location());
    EXPECT_DOUBLE_EQ(photo.location()->coordinate.latitude, 30.01);
    advance(1s);
    EXPECT_FALSE(root->presentedViewController()) << "the picker closes itself";
}

TEST_F(PhotoPickingTest, ALimitOfThreeAlertsOnTheFourthAndKeepsTickOrder) {
    addPhotos(5);
    present(3);
    EXPECT_FALSE(barShown());
    tapPhoto(0);
    EXPECT_TRUE(barShown());
    tapPhoto(0);  // unticked again: the bar goes
    EXPECT_FALSE(barShown());
    // Ticks photos 3, 0 and 2, which fills the limit of three.
    for (size_t i : {3, 0, 2})
        tapPhoto(i);
    EXPECT_EQ(grid->amountLabel()->text(), "3");
    // A fourth tick is refused with one alert, and photo 4 stays unticked after the alert is
    // dismissed.
    tapPhoto(4);
    auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "最多只能选择3张");
    EXPECT_EQ(alerts[0]->buttonTitle(0), "确定");
    alerts[0]->tapButton(0);
    EXPECT_FALSE(grid->imageArray()[4]);
    EXPECT_EQ(grid->selectedImagesArray().size(), 3u);
    tapPhoto(0);  // unticking one of the three still works
    EXPECT_EQ(grid->selectedImagesArray().size(), 2u);
    // After unticking 0 and ticking 1, the order is 3, 2, 1, which the days below follow.
    tapPhoto(1);

    confirm();
    ASSERT_EQ(picked.size(), 1u);
    ASSERT_EQ(picked[0].size(), 3u);
    // In the order they were ticked (3, 2, 1), at the grid's item size in pixels, not degraded.
    const double days[] = {3, 2, 1};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(picked[0][i]->creationDate().timeIntervalSince1970(),
                  kFirstPhoto + days[i] * 86400);
    // The item width in points times the screen scale gives pixels. The photos are 120 pixels
    // wide, so the expected width is the smaller of the two.
    const int side = static_cast<int>(grid->itemSize().width * kit::Screen::main().scale());
    EXPECT_EQ(picked[0][0]->pixelWidth(), std::min(120, side));
}

TEST_F(PhotoPickingTest, TapsAndConfirmsAfterConfirmingAreIgnored) {
    addPhotos(3);
    present(3);
    tapPhoto(0);
    kit::TouchInjector::tap(*grid->OKButton());
    EXPECT_TRUE(grid->isConfirming());
    // While confirming, both a further tap and a second confirm are ignored, so one photo stays
    // ticked.
    grid->collectionview()->tapItem({0, 1});
    grid->selectedOverAndCallback();
    EXPECT_EQ(grid->selectedImagesArray().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
    // The predicate never holds, so this only turns the loop for 100 ms, long enough for any
    // second answer to show.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].size(), 1u);
}

TEST_F(PhotoPickingTest, ConfirmingShowsASpinnerUntilThePhotosHaveCome) {
    addPhotos(3);
    present(3);
    tapPhoto(0);
    tapPhoto(2);
    kit::TouchInjector::tap(*grid->OKButton());
    // At once, before any photo has loaded: one spinner, in the middle of the screen.
    auto spinner = grid->confirmIndicator();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->mode(), kit::HUDMode::indeterminate);
    EXPECT_EQ(kit::ProgressHUD::hudsIn(*grid->view()).size(), 1u);
    const kit::Rect screen = kit::Screen::main().bounds();
    // The spinner's centre, converted into window coordinates, must lie within one point of the
    // screen's centre.
    const kit::Point centre =
        spinner->convertPointTo({spinner->bounds().midX(), spinner->bounds().midY()}, window.get());
    EXPECT_NEAR(centre.x, screen.midX(), 1);
    EXPECT_NEAR(centre.y, screen.midY(), 1);
    ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
    EXPECT_EQ(picked[0].size(), 2u);
    EXPECT_FALSE(grid->confirmIndicator());
}

TEST_F(PhotoPickingTest, APhotoThatCannotBeReadEndsTheWaitWithASign) {
    addPhotos(2);
    present(3);
    tapPhoto(0);
    tapPhoto(1);
    // Both files are damaged after the grid has shown them.
    for (const auto& entry : std::filesystem::directory_iterator(*library().folder()))
        if (entry.path().extension() == ".jpg" || entry.path().extension() == ".jpeg") {
            std::ofstream damaged(entry.path(), std::ios::trunc);
            damaged << "not a picture";
        }
    kit::TouchInjector::tap(*grid->OKButton());
    ASSERT_TRUE(grid->isConfirming());
    // The toast is found by its label among the HUDs in the grid's view.
    auto toastShown = [&] {
        for (const auto& hud : kit::ProgressHUD::hudsIn(*grid->view()))
            if (hud->labelText() == IWShowAndPickerViewController::kUnreadablePhotoText)
                return true;
        return false;
    };
    ASSERT_TRUE(runUntil(toastShown));
    EXPECT_FALSE(grid->isConfirming());
    EXPECT_FALSE(grid->confirmIndicator());
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(root->presentedViewController(), nav) << "the picker stays for another choice";
    EXPECT_EQ(grid->selectedImagesArray().size(), 2u) << "the ticks stay";
    advance(2s);
    // Two seconds later the toast has gone.
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*grid->view()).empty());
}

TEST_F(PhotoPickingTest, AlbumsAreFoundByKindAndAMissingOrEmptyOneOpensNothing) {
    const auto favourite = addPhotos(1, {.favorite = true});
    addPhotos(2);
    library().createFolder("旅行");
    const auto trip = library().createAlbum("西湖");
    // The device lists no screenshots album, yet its row still shows with a count of 0.
    library().setSmartAlbums({kit::AssetCollectionSubtype::smartAlbumUserLibrary,
                              kit::AssetCollectionSubtype::smartAlbumFavorites,
                              kit::AssetCollectionSubtype::smartAlbumRecentlyAdded});
    present(3);
    // Popping the grid leaves the album list on top.
    nav->pop(false);
    advance(1s);
    ASSERT_EQ(nav->topViewController(), albums);
    auto table = albums->tableview();
    // Section 0 holds the smart albums in the list's own order, and section 1 holds the top-level
    // user albums.
    const std::pair<kit::IndexPath, const char*> rows[] = {
        {{0, 0}, "所有照片 (3)"}, {{0, 1}, "最近添加 (3)"}, {{0, 2}, "屏幕快照 (0)"},
        {{0, 3}, "个人收藏 (1)"}, {{1, 0}, "西湖 (0)"},
    };
    for (const auto& [ip, title] : rows)
        EXPECT_EQ(albums->rowTitle(ip), title);
    EXPECT_EQ(table->numberOfRows(1), 1u) << "the folder is not listed";
    auto screenshots = std::dynamic_pointer_cast<MyTableViewCell>(table->cellForRow({0, 2}));
    ASSERT_TRUE(screenshots);
    // An empty album's row shows the iw_none image.
    EXPECT_EQ(screenshots->cellImageview()->image(), kit::Image::named("iw_none"));

    // Screenshots and the lake album are both empty, so neither tap pushes a grid.
    table->tapRow({0, 2});
    table->tapRow({1, 0});
    advance(1s);
    EXPECT_EQ(nav->topViewController(), albums) << "an empty album opens nothing";

    // Favourites has one photo, so tapping it pushes a new grid.
    table->tapRow({0, 3});
    advance(1s);
    auto favourites =
        std::dynamic_pointer_cast<IWShowAndPickerViewController>(nav->topViewController());
    ASSERT_TRUE(favourites);
    ASSERT_EQ(favourites->allPhotosResult().count(), 1u);
    EXPECT_EQ(favourites->allPhotosResult().firstObject()->localIdentifier, favourite[0]);
    EXPECT_TRUE(favourites->selectedImagesArray().empty()) << "a new grid starts with no ticks";
    (void)trip;
}

TEST_F(PhotoPickingTest, ADeletedPhotoLosesItsTickAndTheOthersKeepTheirs) {
    const auto ids = addPhotos(4);
    present(3);
    (void)albums->view();  // the list under the grid, as after going back to it
    tapPhoto(1);
    tapPhoto(3);
    // Photos 1 and 3 are ticked. Deleting 1 shifts photo 3 to index 2, which keeps its tick,
    // giving {false, false, true}.
    ASSERT_TRUE(library().deleteAsset(ids[1]));
    library().waitForNotices();
    runUntilIdle();
    advance(500ms);
    ASSERT_EQ(grid->allPhotosResult().count(), 3u);
    ASSERT_EQ(grid->selectedImagesArray().size(), 1u);
    EXPECT_EQ(grid->selectedImagesArray()[0]->localIdentifier, ids[3]);
    EXPECT_EQ(grid->imageArray(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(grid->amountLabel()->text(), "1");
    EXPECT_TRUE(barShown());
    EXPECT_EQ(albums->rowTitle({0, 0}), "所有照片 (3)") << "the album list rebuilt as well";

    // Deleting the last ticked photo empties the selection and hides the bar.
    ASSERT_TRUE(library().deleteAsset(ids[3]));
    library().waitForNotices();
    runUntilIdle();
    advance(500ms);
    EXPECT_TRUE(grid->selectedImagesArray().empty());
    EXPECT_FALSE(barShown());
}

TEST_F(PhotoPickingTest, ANoticeQueuedForAClosedPickerReachesNobody) {
    const auto ids = addPhotos(2);
    present(3);
    std::weak_ptr<IWShowAndPickerViewController> weakGrid = grid;
    std::weak_ptr<IWRootAlbumListViewController> weakAlbums = albums;
    // The deletion is queued while the screens still exist. The screens are then dismissed and
    // released, which the weak pointers confirm, before the notice is delivered.
    ASSERT_TRUE(library().deleteAsset(ids[0]));  // queued before the screens go
    root->dismiss(false);
    grid.reset();
    albums.reset();
    nav.reset();
    advance(1s);
    EXPECT_TRUE(weakGrid.expired());
    EXPECT_TRUE(weakAlbums.expired());
    library().waitForNotices();
    runUntilIdle();
    ASSERT_TRUE(library().deleteAsset(ids[1]));  // after: no observer is left to tell
    library().waitForNotices();
    runUntilIdle();
    // Both deletions took effect in the library, though no screen was left to receive them.
    EXPECT_TRUE(library().fetchAssets().empty());
}

}  // namespace
