#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "demo/IWEmbeddedPeer.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "tests/e2e/JorvistaProgram.h"

namespace {

using namespace std::chrono_literals;

// `jorvista tour` ending while a publication is on the wire: the peer holds the request (its
// answer never comes before the peer stops), so the step is in flight for certain when the
// signal lands or the step's limit runs out.
struct PublishingEnd {
    const char* name;
    const char* heldPath;   // the request the peer holds
    const char* stepTitle;  // the step that was waiting for it
    int signal;             // 0: none, the step's limit runs out instead
    int exitCode;
};

void PrintTo(const PublishingEnd& c, std::ostream* os) {
    *os << c.name;
}

class TourEndsWhilePublishing : public kit::testing::AppTest,
                                public ::testing::WithParamInterface<PublishingEnd> {};

TEST_P(TourEndsWhilePublishing, EndsWithItsDocumentedCodeAndNeverAborts) {
    const PublishingEnd& c = GetParam();
    auto peer = IWEmbeddedPeer::start(home() / "demo-media");
    jvpeer::PeerScript hold;
    hold.delaySeconds = 3600;  // cut short when the peer stops
    peer->script(c.heldPath, hold);
    auto settings = jvtest::settingsPointingAt(*peer);
    // Nor does the request give up by itself.
    settings.push_back("JORVISTA_NET_REQUESTTIMEOUT=3600");
    settings.push_back("JORVISTA_NET_STALLTIMEOUT=3600");
    // Every step but the held one comes well within it, also on a slow, busy machine.
    settings.push_back(std::string("JORVISTA_TOUR_STEPTIMEOUT=") + (c.signal ? "600" : "30"));
    jvtest::JorvistaProgram tour({"tour"}, home() / "app", settings);

    ASSERT_TRUE(loop().runUntil(
        [&] { return !peer->requestsTo(c.heldPath).empty() || tour.outputEnded(); }, 400s));
    ASSERT_FALSE(peer->requestsTo(c.heldPath).empty()) << "the tour ended before publishing";
    if (c.signal) kill(tour.pid(), c.signal);
    const int code = tour.wait(c.signal ? std::chrono::seconds(60) : std::chrono::seconds(120));
    const std::string err = tour.err();
    EXPECT_EQ(code, c.exitCode) << err;
    EXPECT_EQ(tour.signalled(), 0) << err;
    EXPECT_EQ(err.find("kit::Completion"), std::string::npos) << err;
    const std::string said = c.signal ? "interrupted before step \"" : "step \"";
    EXPECT_NE(err.find(said + c.stepTitle), std::string::npos) << err;
    peer->stop();
}

constexpr const char* kShowPublication = "api/jorv/jorv_show/pub_jorv_show";
constexpr const char* kShowPublished = "published: the share screen";
constexpr const char* kNotePublication = "api/jorv/travels/pub_travels";
constexpr const char* kNotePublished = "published: the note is registered";

INSTANTIATE_TEST_SUITE_P(
    Steps, TourEndsWhilePublishing,
    ::testing::Values(
        PublishingEnd{"ShowPublicationSigint", kShowPublication, kShowPublished, SIGINT, 130},
        PublishingEnd{"ShowPublicationSigterm", kShowPublication, kShowPublished, SIGTERM, 143},
        PublishingEnd{"ShowClipUploadSigint", "upload/", kShowPublished, SIGINT, 130},
        PublishingEnd{"NotePublicationSigint", kNotePublication, kNotePublished, SIGINT, 130},
        PublishingEnd{"NotePublicationSigterm", kNotePublication, kNotePublished, SIGTERM, 143},
        PublishingEnd{"ShowPublicationStepLimit", kShowPublication, kShowPublished, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
