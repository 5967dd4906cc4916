#pragma once
#include <memory>
#include <optional>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/View.h"
#include "storage/IWDBJvVideos.h"

// One clip in the clip strip: its cover, a play marker on the selected tile and, in edit mode,
// a delete button while the tile shakes. The tag holds the clip's video_id. Loaded from the nib
// "IWVideoEditItemView". Main thread only.
class IWVideoEditItemView : public kit::View {
public:
    static constexpr const char* kNibName = "IWVideoEditItemView";
    static constexpr const char* kShakeAnimationKey = "shakeAnimation";
    static constexpr double kWidth = 50;
    static constexpr double kHeight = 80;
    static constexpr double kShakeAngle = 0.03;
    static constexpr double kShakeDuration = 0.13;

    using kit::View::View;
    KIT_TYPE_NAME(IWVideoEditItemView)
    void describeDetails(std::vector<std::string>& out) const override;

    // The nib's builder: a 50 x 80 tile with its cover, play marker and delete button.
    static std::vector<std::shared_ptr<kit::View>> buildNib(const std::shared_ptr<void>& owner);

    const std::optional<IWDBJvVideos>& videoInfo() const { return videoInfo_; }
    void setVideoInfo(std::optional<IWDBJvVideos> info) { videoInfo_ = std::move(info); }
    const std::shared_ptr<kit::ImageView>& coverImageView() const { return coverImageView_; }
    const std::shared_ptr<kit::Button>& delButton() const { return delButton_; }
    const std::shared_ptr<kit::Button>& playButton() const { return playButton_; }

    bool selected() const { return selected_; }
    // Also frames the cover (blue when selected, white otherwise) and shows the play marker.
    void setSelected(bool selected);
    bool play() const { return play_; }
    void setPlay(bool play) { play_ = play; }
    bool editing() const { return editing_; }
    // Also shakes while editing and shows the delete button only then.
    void setEditing(bool editing);
    bool shake() const { return shake_; }
    void setShake(bool shake);
    const std::shared_ptr<kit::PanGestureRecognizer>& pan() const { return pan_; }
    void setPan(std::shared_ptr<kit::PanGestureRecognizer> pan) { pan_ = std::move(pan); }

private:
    std::optional<IWDBJvVideos> videoInfo_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::Button> delButton_;
    std::shared_ptr<kit::Button> playButton_;
    std::shared_ptr<kit::PanGestureRecognizer> pan_;
    bool selected_ = false;
    bool play_ = false;
    bool editing_ = false;
    bool shake_ = false;
};
