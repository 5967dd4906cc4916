#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/image/Image.h"
#include "kit/media/MediaTime.h"
#include "kit/media/VideoGravity.h"
#include "kit/ui/Layer.h"
#include "kit/ui/View.h"

namespace kit {

class Player;

// The layer a player draws into. It holds the frame its player's item last showed, with the
// quarter turns the track asks for, and keeps it through a pause, the end and a change of
// player. While it is displayed (its view is in a window) its player's item decodes; otherwise
// nothing is decoded for it. Main thread only.
class PlayerLayer : public Layer {
public:
    PlayerLayer() = default;
    ~PlayerLayer() override;

    const std::shared_ptr<Player>& player() const { return player_; }
    void setPlayer(std::shared_ptr<Player> player);

    // The platform's default keeps the aspect and fits the picture inside the bounds.
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity);

    // The frame shown: stored as the track holds it; drawing turns it clockwise by
    // frameQuarterTurns() * 90 degrees so it stands as filmed. Null before the first frame.
    const std::shared_ptr<const Image>& currentFrame() const { return frame_; }
    MediaSeconds currentFrameTime() const { return frameTime_; }
    int frameQuarterTurns() const { return quarterTurns_; }
    bool isReadyForDisplay() const { return frame_ != nullptr; }

    // In a window with an area: what makes its player's item decode.
    bool isDisplayed() const;
    // The view moved to or from a window, or changed its size.
    void displayChanged();

    // For the player.
    void showFrame(std::shared_ptr<const Image> frame, MediaSeconds time, int quarterTurns);

private:
    std::shared_ptr<Player> player_;
    VideoGravity gravity_ = VideoGravity::resizeAspect;
    std::shared_ptr<const Image> frame_;
    MediaSeconds frameTime_ = 0;
    int quarterTurns_ = 0;
};

// A view whose own layer is a player layer, so the video is drawn in the view itself; it tells
// the layer when it enters or leaves a window and when its size changes.
class PlayerView : public View {
public:
    static std::shared_ptr<PlayerView> create(Rect frame = {});
    PlayerLayer& playerLayer() { return static_cast<PlayerLayer&>(layer()); }
    const PlayerLayer& playerLayer() const { return static_cast<const PlayerLayer&>(layer()); }

    void setFrame(Rect frame) override;
    void setBounds(Rect bounds) override;
    void didMoveToWindow() override;
    KIT_TYPE_NAME(PlayerView)

protected:
    explicit PlayerView(Rect frame);
};

}  // namespace kit
