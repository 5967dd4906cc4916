/*
 * Drives the travel-note editor through the app's own navigation. SetUp installs date conversion
 * for models, registers the capture scenes, puts HandoverProbe in place of the publish scene,
 * shows a window, records five clip rows with files, presents the navigation scene and taps the
 * record screen's mark button to reach the editor. Tests choose clips through the clip choice
 * screen, type descriptions, tap tiles and read the editor's tiles, text view, photo row and
 * preview player; advance moves the test clock so transitions finish. The last tests call the
 * editor's engine directly for covers, preview URLs and the photo limit.
 */
#include <gtest/gtest.h>

#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoRecordViewController.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/media/MovieWriter.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "publishing/IWLookUpMarkEditViewController.h"
#include "root/IWCaptureScenes.h"
#include "storage/IWVideoManagerEngine.h"
#include "ui/JsonDateConversion.h"

using namespace std::chrono_literals;

namespace {

// Stands where the travel-note publisher is: keeps what the editor hands over.
class HandoverProbe : public kit::ViewController, public IWJorvShowPubHandover {
public:
    // Keeps only the last handover, so after Next the probe holds exactly what the editor passed
    // on.
    void setVideos(std::vector<IWDBJvVideos> videos) override { videos_ = std::move(videos); }
    void setSubtitles(Subtitles subtitles) override { subtitles_ = std::move(subtitles); }
    std::vector<IWDBJvVideos> videos_;
    Subtitles subtitles_;
};

// A 40 by 30 image of one colour with the given red value.
std::shared_ptr<const kit::Image> solid(uint8_t red) {
    auto image = std::make_shared<kit::Image>(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image->setPixel(x, y, {red, 20, 20, 255});
    return image;
}

IWPickedPhotos photos(size_t count) {
    // Red values 0, 60, 120, 180, 240 tell up to five photos apart; a sixth would wrap past 255.
    IWPickedPhotos out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(std::make_shared<IWUIImageWithMoreInfo>(
            *solid(static_cast<uint8_t>(60 * i)), kit::Date::fromTimeIntervalSince1970(1),
            kit::Date::fromTimeIntervalSince1970(2), std::nullopt));
    return out;
}

class TravelNoteEditorTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kit::setModelDateConversion(
            [](const std::string& text) { return IWJsonDateFromString(text); },
            [](kit::Date date) { return IWJsonStringFromDate(date); });
        IWRegisterCaptureScenes();
        kit::Storyboard::named(IWCaptureScenes::kStoryboard)
            ->addScene(IWCaptureScenes::kMarkPubScene,
                       [] { return std::make_shared<HandoverProbe>(); });
        window = std::make_shared<kit::Window>();
        root = std::make_shared<kit::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Five clips created one second apart.
        for (int i = 0; i < 5; ++i)
            ids.push_back(addClip("c" + std::to_string(i) + ".mp4", 1'780'000'000 + i));
        auto board = kit::Storyboard::named(IWCaptureScenes::kStoryboard);
        nav = std::dynamic_pointer_cast<kit::NavigationController>(
            board->instantiateViewController(IWCaptureScenes::kNavigationScene));
        // Presented without animation; the advance lets the record screen settle before it is
        // read.
        ASSERT_TRUE(root->present(nav, false));
        advance(1s);
        auto recorder =
            std::dynamic_pointer_cast<IWVideoRecordViewController>(nav->topViewController());
        ASSERT_TRUE(recorder);
        // The mark button pushes the editor onto the navigation stack.
        kit::TouchInjector::tap(
            *kit::findView<kit::Button>(*recorder->view(), IWRecordPart::kMark));
        advance(1s);
        editor =
            std::dynamic_pointer_cast<IWLookUpMarkEditViewController>(nav->topViewController());
        ASSERT_TRUE(editor);
    }
    void TearDown() override {
        // The editor is released first, the presentation dismissed and the loop drained, then the
        // rest is released and drained again before date conversion is reset.
        editor.reset();
        if (root->presentedViewController()) root->dismiss(false);
        runUntilIdle();
        nav.reset();
        window.reset();
        root.reset();
        runUntilIdle();
        kit::resetModelDateConversion();
        AppTest::TearDown();
    }

    // Writes a real movie of solid frames so clips have covers and previews; the row's create_time
    // is the given time.
    int64_t addClip(const std::string& name, double epochSeconds) {
        const auto file = IWVideoManagerEngine::getVideoDocument() / name;
        auto written = kit::writeMovie(file, {.width = 64, .height = 48, .framesPerSecond = 10}, 10,
                                       [](int) { return kit::solidFrame(64, 48, 40, 160, 90); });
        EXPECT_TRUE(written) << written.error();
        IWDBJvVideos row;
        row.video_name = name;
        row.create_time = kit::Date::fromTimeIntervalSince1970(epochSeconds);
        return IWVideoManagerEngine().insert(row);
    }
    // Chooses clips through the clip choice, by their ids.
    void choose(const std::vector<int64_t>& clips) {
        // Items of the first day whose ids are listed are tapped in the order given, then Done; an
        // empty list closes the choice with nothing added.
        kit::TouchInjector::tap(*editor->addVideoButton());
        advance(1s);
        auto choice =
            std::dynamic_pointer_cast<IWVideoChoiceViewController>(nav->presentedViewController());
        ASSERT_TRUE(choice);
        auto day = choice->engine().getDayVideos(0);
        ASSERT_TRUE(day);
        for (int64_t id : clips)
            for (size_t i = 0; i < day->size(); ++i)
                if ((*day)[i].video_id == id) choice->collectionView()->tapItem({0, i});
        kit::TouchInjector::tap(*choice->doneButton());
        advance(1s);
    }
    void type(const std::string& text) {
        auto view = editor->contentTextView();
        view->becomeFirstResponder();
        // Cleared first, so the typed text replaces what was there.
        view->setText("");
        view->type(text);
    }
    std::vector<int64_t> tileIds() const {
        // Ids in the order of the tiles, which follows the clip choice rather than the order they
        // were picked in.
        std::vector<int64_t> out;
        for (const auto& mark : editor->marks())
            out.push_back(*mark->dataModel()->videoData.video_id);
        return out;
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<IWLookUpMarkEditViewController> editor;
    std::vector<int64_t> ids;
};

TEST_F(TravelNoteEditorTest, ReachedFromTheRecordingScreenWithNextOffUntilClipsCome) {
    EXPECT_TRUE(editor->marks().empty());
    EXPECT_FALSE(editor->nextButton()->isEnabled());
    // The map view lies inside the background view and takes its bounds only after kMapFrameDelay.
    EXPECT_EQ(editor->mapView()->superview(), editor->BGMapView());
    advance(IWLookUpMarkEditViewController::kMapFrameDelay);
    EXPECT_EQ(editor->mapView()->frame(), editor->BGMapView()->bounds());
    // Choosing nothing adds no tiles.
    choose({});
    EXPECT_TRUE(editor->marks().empty());
}

TEST_F(TravelNoteEditorTest, TheMapsScaleBarLiesClearOfTheFloatingButtons) {
    auto map = editor->mapView()->mapView();
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->showsScaleBar());
    // The bar with its label: its length is at most 80 points, its label above it.
    const kit::Point at = map->mapScaleBarPosition();
    // The bar at its position, raised 4 points for its label, 80 wide and 18 high, in the editor's
    // coordinates.
    const kit::Rect bar = map->convertRectTo({at.x, at.y - 4, 80, 18}, editor->view().get());
    EXPECT_TRUE(editor->view()->bounds().contains(bar));
    for (const auto& button : {editor->backButton(), editor->nextButton()}) {
        const kit::Rect f = button->convertRectTo(button->bounds(), editor->view().get());
        EXPECT_FALSE(f.intersects(bar)) << button->currentTitle().value_or("");
    }
}

TEST_F(TravelNoteEditorTest, FiveClipsMakeFiveTilesAQuarterOfTheRowEach) {
    choose(ids);
    auto marks = editor->marks();
    ASSERT_EQ(marks.size(), 5u);
    const double rowWidth = editor->addVideos()->bounds().size.width;
    // Four tiles and five 10-point gaps fill the row: a 370-point row gives 80-point tiles at 10,
    // 100, 190, 280, and the fifth at 370, just past the row.
    const double w = (rowWidth - 50) / 4;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(marks[i]->frame().width(), w);
        EXPECT_DOUBLE_EQ(marks[i]->frame().minX(), 10 + static_cast<double>(i) * (w + 10));
        EXPECT_TRUE(marks[i]->videoPhoto()->image()) << "the clip's cover";
    }
    EXPECT_GE(marks[4]->frame().minX(), rowWidth) << "the fifth lies beyond the visible row";
    // The scroll content ends at the fifth tile's right edge, with no trailing gap.
    EXPECT_DOUBLE_EQ(editor->addVideos()->contentSize().width, marks[4]->frame().maxX());
    // The first tile starts selected with its play icon shown, and Next is enabled once clips are
    // there.
    EXPECT_TRUE(marks[0]->isHighlight());
    EXPECT_FALSE(marks[0]->iconPlay()->isHidden());
    EXPECT_TRUE(editor->nextButton()->isEnabled());
}

TEST_F(TravelNoteEditorTest, TheDescriptionOnScreenAlwaysBelongsToTheSelectedTile) {
    choose({ids[0], ids[1]});
    const auto order = tileIds();  // as the clip choice lists them
    ASSERT_EQ(order.size(), 2u);
    type("断桥");
    // Tapping another tile stores the typed text on the tile being left and clears the view for
    // the new one.
    kit::TouchInjector::tap(*editor->marks()[1]);
    EXPECT_EQ(editor->marks()[0]->dataModel()->depict, "断桥");
    EXPECT_EQ(editor->contentTextView()->text(), "");
    EXPECT_TRUE(editor->marks()[1]->isHighlight());
    EXPECT_FALSE(editor->marks()[0]->isHighlight());
    type("苏堤");

    // More clips rebuild the tiles: the text being written stays with its clip, and the first
    // clip's description is shown with the first tile selected.
    choose({ids[2]});
    ASSERT_EQ(editor->marks().size(), 3u);
    EXPECT_EQ(editor->choicesVideo()[1]->depict, "苏堤");
    EXPECT_EQ(editor->selectedMark(), editor->marks()[0]);
    EXPECT_EQ(editor->contentTextView()->text(), "断桥");

    // Next stores the text still being written and hands descriptions over as subtitles.
    kit::TouchInjector::tap(*editor->marks()[2]);
    // Quotes and a trailing space must reach the subtitle unchanged.
    type("雷峰塔 \"夕照\"");
    kit::TouchInjector::tap(*editor->nextButton());
    advance(1s);
    auto probe = std::dynamic_pointer_cast<HandoverProbe>(nav->topViewController());
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->videos_.size(), 3u);
    EXPECT_EQ(probe->videos_[0].video_id, order[0]);
    EXPECT_EQ(probe->videos_[2].video_id, ids[2]);
    // Subtitles are keyed by clip id, so each description follows its clip whatever the tile
    // order.
    EXPECT_EQ(probe->subtitles_.at(order[0]), "断桥");
    EXPECT_EQ(probe->subtitles_.at(order[1]), "苏堤");
    EXPECT_EQ(probe->subtitles_.at(ids[2]), "雷峰塔 \"夕照\"");
}

TEST_F(TravelNoteEditorTest, PhotosReplaceTheClipsOnesAndTheAddButtonFollowsUpToThree) {
    choose({ids[0]});
    auto add = editor->addBtn();
    ASSERT_TRUE(add);
    // With no photos the add button sits at the row's 10-point margin.
    EXPECT_DOUBLE_EQ(add->frame().minX(), 10);
    struct Case {
        size_t picked;
        bool button;
    };
    // Two photos leave room for the button, three reach the limit and hide it, and one picked
    // afterwards replaces the three and brings it back.
    for (const Case c : {Case{2, true}, Case{3, false}, Case{1, true}}) {
        SCOPED_TRACE(c.picked);
        editor->takePhotos(photos(c.picked));
        ASSERT_TRUE(editor->selectedMark()->dataModel()->photos);
        EXPECT_EQ(editor->selectedMark()->dataModel()->photos->size(), c.picked);
        size_t tiles = 0;
        double right = 0;
        for (const auto& v : editor->addPhotos()->subviews())
            if (auto tile = std::dynamic_pointer_cast<IWLookUpVideoImageMark>(v)) {
                ++tiles;
                right = std::max(right, tile->frame().maxX());
            }
        EXPECT_EQ(tiles, c.picked) << "the choice replaces the earlier photos";
        // Shown means the button exists and still lies in a view.
        const bool shown = editor->addBtn() && editor->addBtn()->superview();
        EXPECT_EQ(shown, c.button);
        if (shown) {
            // The button follows the rightmost photo with a 10-point gap.
            EXPECT_DOUBLE_EQ(editor->addBtn()->frame().minX(), right + 10);
        }
    }
}

TEST_F(TravelNoteEditorTest, ThePreviewPlaysTheFirstClipsFileAndCloses) {
    kit::TouchInjector::tap(*editor->previewButton());
    // With no clips, the preview button opens nothing.
    EXPECT_FALSE(editor->previewPlayer()) << "nothing to preview without clips";
    choose({ids[3], ids[1]});
    kit::TouchInjector::tap(*editor->previewButton());
    ASSERT_TRUE(editor->previewPlayer());
    ASSERT_TRUE(editor->previewPlayer()->url());
    // The file of c3.mp4 is expected, although ids[1] was chosen too.
    EXPECT_EQ(editor->previewPlayer()->url()->path(),
              (IWVideoManagerEngine::getVideoDocument() / "c3.mp4").string());
    kit::TouchInjector::tap(*editor->previewCloseButton());
    // Close removes the player and the close button with it.
    EXPECT_FALSE(editor->previewPlayer());
    EXPECT_FALSE(editor->previewCloseButton());
}

}  // namespace

namespace {

TEST_F(TravelNoteEditorTest, TheEngineGivesCoversAtTwiceTheTileAndPreviewsOnlyClipFolderFiles) {
    IWLookUpMarkEditEngine engine;
    const auto clip = IWVideoManagerEngine().getVideo(ids[2]);
    ASSERT_TRUE(clip);
    auto cover = engine.coverForTile(*clip, {40, 30});
    ASSERT_TRUE(cover);
    // A 40 by 30 tile gets an 80 by 60 cover.
    EXPECT_EQ(cover->size(), (kit::Size{80, 60})) << "twice the tile, to stay sharp";

    choose({ids[2]});
    ASSERT_EQ(editor->marks().size(), 1u);
    const auto tile = editor->marks()[0];
    const auto shown = tile->videoPhoto()->image();
    ASSERT_TRUE(shown) << "the tile is given its cover by the editor";
    // Whole pixels: a side of half a point's pixel is cut.
    EXPECT_NEAR(shown->size().width, tile->bounds().size.width * 2, 1);
    EXPECT_NEAR(shown->size().height, tile->bounds().size.height * 2, 1);

    struct Case {
        const char* what;
        std::optional<int64_t> id;
        std::optional<std::string> name;
        bool cover;
        bool preview;
    };
    // The cover comes from the row's id, the preview from its file name: no id means no cover, no
    // name means no preview, and a name that leaves the clip folder gets a cover but no preview.
    const Case cases[] = {
        {"a clip of the folder", ids[2], "c2.mp4", true, true},
        {"no row yet", std::nullopt, "c2.mp4", false, true},
        {"a row that is not there", 9999, std::nullopt, false, false},
        {"a name that leaves the folder", ids[2], "../c2.mp4", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IWDBJvVideos row;
        row.video_id = c.id;
        row.video_name = c.name;
        EXPECT_EQ(engine.coverForTile(row, {40, 30}) != nullptr, c.cover);
        const auto url = engine.previewUrl(row);
        ASSERT_EQ(url.has_value(), c.preview);
        if (url) {
            EXPECT_EQ(url->path(), (IWVideoManagerEngine::getVideoDocument() / *c.name).string());
        }
    }
}

TEST(TravelNoteEditorEngineTest, PhotosAreKeptUpToTheLimitInTheirOrder) {
    const auto picked = photos(4);
    // Of four photos, the first three are kept in their order.
    const auto kept = IWLookUpMarkEditEngine::photosToKeep(picked, 3);
    ASSERT_EQ(kept.size(), 3u);
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i]->pixelWidth(), 40);
        // Through a JPEG at the highest quality: the colour stays close, not exact.
        EXPECT_NEAR(kept[i]->pixel(20, 15).r, picked[i]->pixel(20, 15).r, 6);
    }
    // An empty pick yields nothing.
    EXPECT_TRUE(IWLookUpMarkEditEngine::photosToKeep({}, 3).empty());
}

}  // namespace
