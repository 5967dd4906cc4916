#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "AccountRoadFixture.h"
#include "capture/IWVideoRecordViewController.h"
#include "kit/location/Location.h"
#include "publishing/IWJorvShowPubShareViewController.h"
#include "publishing/IWJorvShowPubViewController.h"

namespace jvtest {

// The app against the demo peer with the demo account signed in; the recording screens are
// opened from the feed's record button and clips are recorded through the record button with
// the capture stand-in, so what gets published are real MP4 files made on the device.
class PublishingRoadTest : public AccountRoadTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The recording navigation the feed presents, and the screens in it.
    std::shared_ptr<kit::NavigationController> recordingNav() const;
    std::shared_ptr<IWVideoRecordViewController> recorder() const;
    std::shared_ptr<IWJorvShowPubViewController> publisher() const;
    std::shared_ptr<IWJorvShowPubShareViewController> shareScreen() const;

    // Opens the recording screen from the feed and waits until its camera runs.
    void openRecording();
    // Holds the record button for 1.5 s of the kit clock and answers the place lookup with the
    // fix (or lets it time out without one); waits until the clip is in the strip.
    void recordClip(std::optional<kit::Coordinate2D> fix);
    // Taps the subtitle editor's clip in the strip (by strip position) and types the subtitle.
    void subtitle(size_t position, const std::string& text);
    // Next: the publisher comes up with its music list in.
    std::shared_ptr<IWJorvShowPubViewController> openPublisher();
    // Taps publish and waits until the attempt has ended (the button works again or the share
    // screen is up).
    void publishAndWait();

    // The peer's requests to publish, with their fields.
    std::vector<jvpeer::PeerRequest> publications() const;
    // The uploads the peer's upload host received (one object each, small clips go whole).
    size_t uploadCount() const;
    // The clip's row as the table holds it now.
    static std::optional<IWDBJvVideos> storedClip(int64_t videoId);
};

}  // namespace jvtest
