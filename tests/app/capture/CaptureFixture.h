#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWVideoRecordEngine.h"
#include "capture/IWVideoRecordView.h"
#include "capture/IWVideoRecordViewController.h"
#include "kit/location/Location.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

namespace jvtest {

// Stands where show publishing is in these tests: it keeps what the recording screen hands
// over, so the hand-over is checked without the publisher's network.
class PubHandoverProbe : public kit::ViewController, public IWJorvShowPubHandover {
public:
    void setVideos(std::vector<IWDBJvVideos> videos) override { videos_ = std::move(videos); }
    void setSubtitles(Subtitles subtitles) override { subtitles_ = std::move(subtitles); }
    std::optional<std::vector<IWDBJvVideos>> videos_;
    std::optional<Subtitles> subtitles_;
};

// A window whose root screen has presented the "JorvShowRecording" navigation, on the manual
// clock, with the app's date conversion for clip rows. Clips are recorded through the record
// button with a finger, exported on real threads and located through the simulated map service.
class RecordingTest : public kit::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Presents the recording navigation and lets the screen appear (session built and running).
    void open();
    std::shared_ptr<IWVideoRecordViewController> screen() const;
    std::shared_ptr<kit::NavigationController> recordingNav() const;
    // A part of the recording screen by its identifier (IWRecordPart), as the type it is.
    template <class T>
    std::shared_ptr<T> part(const char* identifier) const {
        auto s = screen();
        return s ? kit::findView<T>(*s->view(), identifier) : nullptr;
    }
    IWVideoRecordEngine& engine() const { return screen()->engine(); }

    // Holds the record button for `held` on the kit clock, lets go, and waits for the clip
    // to be converted; the place lookup gets `fix`, or times out when there is none. Answers
    // whether the screen went back to idle.
    bool recordClip(kit::Duration held,
                    std::optional<kit::Coordinate2D> fix = kit::Coordinate2D{30.25, 120.16});
    // Waits (on real time) until the screen has finished converting and storing.
    bool settle();
    // Answers the place lookup in progress with the fix (or lets it time out without one).
    void answerPlace(std::optional<kit::Coordinate2D> fix);

    // A clip written straight into the clip folder and table, as if recorded earlier.
    int64_t addEarlierClip(const std::string& name, double epochSeconds, int frames = 10);

    std::vector<std::filesystem::path> clipFiles() const;  // in the clip folder, sorted
    std::vector<std::filesystem::path> tmpMovies() const;  // *.mov in the tmp folder
    std::vector<int64_t> stripIds() const;                 // tile tags, left to right

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::ViewController> root;
};

}  // namespace jvtest
