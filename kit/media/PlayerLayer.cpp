/*
 * Keeps a player layer registered with at most one player and tells it whenever what decides
 * decoding changes: gravity, size, or the view entering or leaving a window. showFrame only stores
 * the frame for drawing.
 */
#include "kit/media/PlayerLayer.h"

#include "kit/media/Player.h"
#include "kit/runtime/MainThread.h"

namespace kit {

PlayerLayer::~PlayerLayer() {
    // Unregisters so the player keeps no pointer to a destroyed layer.
    if (player_) player_->removeLayer(this);
}

void PlayerLayer::setPlayer(std::shared_ptr<Player> player) {
    KIT_ASSERT_MAIN_THREAD();
    if (player_ == player) return;
    // Leaves the old player before joining the new one, so the layer is never registered with
    // both.
    if (player_) player_->removeLayer(this);
    player_ = std::move(player);
    if (player_) player_->addLayer(this);
}

void PlayerLayer::setVideoGravity(VideoGravity gravity) {
    if (gravity_ == gravity) return;
    gravity_ = gravity;
    displayChanged();
}

bool PlayerLayer::isDisplayed() const {
    const View* owner = view();
    const Rect b = bounds();
    // Without a view, outside a window, or with zero width or height, the layer is not displayed.
    return owner && owner->window() && b.size.width > 0 && b.size.height > 0;
}

void PlayerLayer::displayChanged() {
    if (player_) player_->layersChanged();
}

void PlayerLayer::showFrame(std::shared_ptr<const Image> frame, MediaSeconds time,
                            int quarterTurns) {
    frame_ = std::move(frame);
    frameTime_ = time;
    quarterTurns_ = quarterTurns;
}

std::shared_ptr<PlayerView> PlayerView::create(Rect frame) {
    return std::shared_ptr<PlayerView>(new PlayerView(frame));
}

PlayerView::PlayerView(Rect frame) : View(std::make_unique<PlayerLayer>(), frame) {}

void PlayerView::setFrame(Rect frame) {
    const Size before = bounds().size;
    View::setFrame(frame);
    // A move that keeps the size is not reported.
    if (bounds().size != before) playerLayer().displayChanged();
}

void PlayerView::setBounds(Rect bounds) {
    const Size before = this->bounds().size;
    View::setBounds(bounds);
    if (this->bounds().size != before) playerLayer().displayChanged();
}

void PlayerView::didMoveToWindow() {
    View::didMoveToWindow();
    playerLayer().displayChanged();
}

}  // namespace kit
