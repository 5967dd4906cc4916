#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/ui/View.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "tests/app/shows/FeedFixture.h"

namespace jvtest {

// The app launched on the demo content, a show opened from the feed the way a person does.
class ShowDetailTest : public FeedTest {
protected:
    // The demo content cut to count shows, with its media served (small clips, to stay fast),
    // and the app launched on it.
    void launchWithShows(size_t count);
    // Signs in as the demo account ("demo"), through the account itself.
    void signInDemo();
    // Taps the feed's row and waits until the pushed screen has its show, its cover, its
    // comments, its related shows and the uploader's card.
    std::shared_ptr<IWJorvShowDetailViewController> openRow(size_t row);
    // Waits until the screen's video item is ready, so that play starts it.
    void waitForVideo(IWJorvShowDetailViewController& screen);
    std::shared_ptr<IWJorvShowDetailViewController> topDetail() const;
    // A part of the screen found by its identifier in the view tree; nullptr (and a failure)
    // when there is none of that type.
    template <class T = kit::View>
    std::shared_ptr<T> part(IWJorvShowDetailViewController& screen, const char* identifier) {
        auto found = kit::findView<T>(*screen.view(), identifier);
        EXPECT_TRUE(found) << "the show detail has no " << identifier;
        return found;
    }
    // The player of the screen's video.
    std::shared_ptr<IWPlayerInterface> videoPlayer(IWJorvShowDetailViewController& screen) {
        return part<IWPlayerInterface>(screen, "videoPlayer");
    }
    // Turns the loop until done() holds (HTTP, images and media on real threads).
    void waitUntil(const std::function<bool()>& done, const char* what);
};

}  // namespace jvtest
