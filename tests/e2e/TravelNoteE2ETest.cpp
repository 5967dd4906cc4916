/*
 * Drives the publishing road end to end for a travel note. Two photos go into the photo library
 * and two clips are recorded, the first without a location fix. Both clips are marked in the
 * editor, each gets its own caption, one gets a photo, and the note is published. The test then
 * checks the single request the peer received and asks the peer for the note's detail and
 * footprint, so it covers both what the screens send and what the server keeps. waitForTop finds
 * each screen, and every step waits for the previous screen to settle before tapping on.
 */
#include <gtest/gtest.h>

#include "PublishingRoadFixture.h"
#include "capture/IWVideoChoiceViewController.h"
#include "kit/image/JpegCodec.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "publishing/IWLookUpMarkEditViewController.h"
#include "publishing/IWLookUpMarkUploadPubViewController.h"
#include "publishing/IWShowAndPickerViewController.h"

namespace jvtest {
namespace {

using nlohmann::json;

class TravelNoteRoadTest : public PublishingRoadTest {
protected:
    // Builds a 160x120 image of one colour, changing only the red channel so each call gives a
    // different picture. It adds the image as a JPEG at quality 0.9 with the given creation time
    // and a fixed location. A failed add fails the test through ASSERT, which also returns from
    // this helper.
    void addPhoto(uint8_t red, double created) {
        kit::Image image(160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                image.setPixel(x, y, {red, 120, 200, 255});
        kit::PhotoLibrary::NewAsset photo;
        photo.creationDate = kit::Date::fromTimeIntervalSince1970(created);
        photo.location = kit::PhotoLocation{30.25, 120.14};
        ASSERT_TRUE(
            kit::PhotoLibrary::shared().addAsset(*kit::JpegCodec::encode(image, 0.9), photo));
    }
    // Polls until the top screen is a Screen that has fully appeared, then returns it. On timeout
    // the expectation fails and the last cast seen is returned, which may be null or not yet
    // appeared, so callers ASSERT on the result.
    template <class Screen>
    std::shared_ptr<Screen> waitForTop() {
        std::shared_ptr<Screen> screen;
        EXPECT_TRUE(waitFor([&] {
            // The top of the presented stack, inside its navigation controller.
            auto top = delegate->window()->rootViewController();
            // Walks the presented stack to its topmost screen.
            while (top && top->presentedViewController())
                top = top->presentedViewController();
            // A presented navigation controller is unwrapped so the cast sees the screen it shows,
            // not the container.
            if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(top))
                top = nav->topViewController();
            screen = std::dynamic_pointer_cast<Screen>(top);
            return screen && screen->appearanceState() == kit::AppearanceState::appeared;
        })) << "the screen did not come up";
        return screen;
    }
};

TEST_F(TravelNoteRoadTest, ANoteWithDescriptionsAndPhotosIsPublishedAndShowsOnTheFootprint) {
    addPhoto(30, 1'780'000'000);
    addPhoto(200, 1'780'100'000);
    openRecording();
    recordClip(std::nullopt);  // first: a later failed fix would answer with the last one
    recordClip(kit::Coordinate2D{30.2590, 120.1388});

    tap(kit::findView<kit::Button>(*recorder()->view(), IWRecordPart::kMark));
    auto editor = waitForTop<IWLookUpMarkEditViewController>();
    ASSERT_TRUE(editor);
    tap(editor->addVideoButton());
    auto choice = waitForTop<IWVideoChoiceViewController>();
    ASSERT_TRUE(choice);
    // Items 0 and 1 of section 0 pick both recorded clips, in that order.
    choice->collectionView()->tapItem({0, 0});
    choice->collectionView()->tapItem({0, 1});
    tap(choice->doneButton());
    // The choice is only finished once the editor holds both marks and the choice screen has left
    // the recording navigation.
    ASSERT_TRUE(waitFor(
        [&] { return editor->marks().size() == 2 && !recordingNav()->presentedViewController(); }));

    editor->contentTextView()->type("断桥边，\"雾\"还没散");
    // Selecting the second mark moves the text view to it, so the next typing becomes that clip's
    // caption while the first keeps its own.
    tap(editor->marks()[1]);
    editor->contentTextView()->type("苏堤");
    tap(editor->addBtn());
    auto grid = waitForTop<IWShowAndPickerViewController>();
    ASSERT_TRUE(grid);
    grid->collectionview()->tapItem({0, 1});
    settle(0.5);
    tap(grid->OKButton());
    // The photo belongs to the selected mark, the second one, and the grid must have closed.
    ASSERT_TRUE(waitFor([&] {
        auto photos = editor->selectedMark()->dataModel()->photos;
        return !recordingNav()->presentedViewController() && photos && photos->size() == 1;
    }));

    tap(editor->nextButton());
    auto pub = waitForTop<IWLookUpMarkUploadPubViewController>();
    ASSERT_TRUE(pub);
    ASSERT_TRUE(waitFor([&] { return pub->bkMusicList().has_value(); }));
    // With the music list loaded, the choice button shows the first track's name.
    EXPECT_EQ(pub->backgroundMusicChoiceButton()->titleForState(kit::ControlState::normal),
              *pub->bkMusicList()->list->front().bk_name)
        << "a travel note names its music alone";
    tap(pub->backgroundMusicButton());
    EXPECT_FALSE(pub->audioPlayer()) << "a travel note plays no music";
    pub->showIntrTextView()->type("西湖一日");
    tap(pub->pubButton());
    ASSERT_TRUE(waitFor([&] { return pub->confirmation() && pub->confirmation()->isVisible(); }))
        << "no confirmation";
    EXPECT_FALSE(pub->pubButton()->isEnabled()) << "a published note is not sent twice";
    // Calling the handler directly after the button was disabled is a second publish attempt; the
    // single request counted below shows it sent nothing more.
    pub->pubBtnClick();

    auto sent = peer->requestsTo("api/jorv/travels/pub_travels");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at("show_intro"), "西湖一日");
    EXPECT_TRUE(sent[0].fields.count("bk_id"));
    const json clips = json::parse(sent[0].fields.at("videos_json"));
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]["video_subtitle"], "断桥边，\"雾\"还没散");
    EXPECT_EQ(clips[1]["video_subtitle"], "苏堤");
    // Booleans add as 0 or 1, so a sum of 1 means exactly one clip carries a latitude.
    EXPECT_EQ(clips[0].contains("lat") + clips[1].contains("lat"), 1)
        << "one clip was made without a fix";
    // A travel note goes out only through the travels endpoint, never as a single show.
    EXPECT_TRUE(peer->requestsTo("api/jorv/jorv_show/pub_jorv_show").empty());

    // The peer's footprint of the note's first show lists both stops with their descriptions.
    const int64_t travelsId = pub->travelsId();
    ASSERT_GT(travelsId, 0);
    json detail = peer->shows().travelsDetail({{"travels_id", std::to_string(travelsId)}});
    ASSERT_EQ(detail["list"].size(), 2u);
    // dump() renders the show id as JSON text, the string form the peer's query fields take.
    const std::string firstShow = detail["list"][0]["show_id"].dump();
    json footprint = peer->shows().footprint({{"show_id", firstShow}});
    ASSERT_EQ(footprint["list"].size(), 2u);
    EXPECT_EQ(footprint["list"][0]["travel_intro"], "断桥边，\"雾\"还没散");
    EXPECT_EQ(footprint["list"][1]["travel_intro"], "苏堤");

    // Button 0 of the confirmation ends the road, which removes the recording navigation.
    pub->confirmation()->tapButton(0);
    ASSERT_TRUE(waitFor([&] { return !recordingNav(); })) << "the road closes";
}

}  // namespace
}  // namespace jvtest
