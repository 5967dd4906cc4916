#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "shows/IWJorvShowDetailAction.h"
#include "shows/IWJorvShowDetailProgressView.h"

class IWPlayerInterface;

// The top of the show detail screen: the video (its music follows it), the cover over it until
// it plays, kept at the video's shape over a dimmed copy of itself, the play and full-screen
// buttons and the playback bar. Laid out by constraints to its own edges, so the screen changes
// only its height. Identifiers: "playerArea" (itself), "videoPlayer", "cover", "coverBackground",
// "coverWrapper", "progress", and the buttons "play" and "fullscreen".
class IWJorvShowDetailPlayerArea : public kit::View {
public:
    static constexpr const char* kPlayImage = "jvd_play";
    static constexpr double kPlaySide = 60;
    static constexpr double kFullscreenSide = 40;
    static constexpr double kProgressHeight = 3;

    // width: the screen's; the area starts at the default shape of a video.
    static std::shared_ptr<IWJorvShowDetailPlayerArea> create(double width,
                                                              IWJorvShowDetailActionSink send);
    KIT_TYPE_NAME(View)

    IWPlayerInterface& player() const { return *videoPlayer_; }
    // Height over width of the video: the cover keeps it.
    void setAspectRatio(double ratio);
    // Loads the cover into both cover views; loaded runs once it has come (not on a failure).
    void loadCover(const std::optional<kit::Url>& url, std::function<void()> loaded);
    void setPlaying(bool playing);  // the cover hides exactly while the video plays
    void setProgress(double progress);

private:
    void build(double width, const IWJorvShowDetailActionSink& send);
    void buildVideoAndCover(const IWJorvShowDetailActionSink& send);
    void buildBottomRow(double width, const IWJorvShowDetailActionSink& send);  // bar, full screen

    std::shared_ptr<IWPlayerInterface> videoPlayer_;
    std::shared_ptr<kit::View> coverWapperView_;
    std::shared_ptr<kit::ImageView> bgCoverImageView_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<IWJorvShowDetailProgressView> progerssView_;
};
