/*
 * Holds the horizontal strip of clip tiles and its edit mode. addVideo appends a tile from the nib
 * at the next 50-point slot and hooks up its long press, tap and delete button. A long press turns
 * on editing, which adds a pan recognizer to every tile and a window tap that ends editing.
 * Dragging swaps tiles by moving their centres, so sortItemAry puts itemAry_ back in left-to-right
 * order before it is read or changed by position. Changes are reported to the vsdelegate.
 */
#include "capture/IWVideoEditScrollView.h"

#include <algorithm>

#include "kit/base/WhileAlive.h"
#include "kit/media/SystemSound.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Window.h"
#include "ui/AlertCompletion.h"
#include "ui/ViewGeometry.h"

namespace {

// The tile is the recognizer's view; a recognizer attached to anything else gives nullptr.
std::shared_ptr<IWVideoEditItemView> tileOf(const kit::GestureRecognizer& recognizer) {
    return std::dynamic_pointer_cast<IWVideoEditItemView>(recognizer.view());
}

}  // namespace

IWVideoEditScrollView::IWVideoEditScrollView(kit::Rect frame) : kit::ScrollView(frame) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

IWVideoEditScrollView::~IWVideoEditScrollView() {
    // The window tap lives on the window, not on this view, so it is taken off here.
    detachWindowTap();
}

void IWVideoEditScrollView::addVideo(int64_t videoId, std::optional<IWDBJvVideos> info,
                                     std::shared_ptr<const kit::Image> cover) {
    auto views = kit::Nib::instantiate(IWVideoEditItemView::kNibName);
    // The nib's last top-level view is used; an empty nib, or a view of another type, adds
    // nothing.
    auto item =
        views.empty() ? nullptr : std::dynamic_pointer_cast<IWVideoEditItemView>(views.back());
    if (!item) return;
    item->setTag(videoId);
    // The tile goes after all existing tiles: the fourth tile (count 3) sits at x = 150.
    const auto count = static_cast<double>(itemAry_.size());
    item->setFrame({{IWVideoEditItemView::kWidth * count, 0},
                    {IWVideoEditItemView::kWidth, IWVideoEditItemView::kHeight}});
    itemAry_.push_back(item);
    if (item->coverImageView()) item->coverImageView()->setImage(std::move(cover));
    item->setVideoInfo(std::move(info));

    item->addGestureRecognizer(std::make_shared<kit::LongPressGestureRecognizer>(
        kit::whileAlive(this, &IWVideoEditScrollView::itemLongPress)));
    item->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
        kit::whileAlive(this, &IWVideoEditScrollView::itemTap)));
    if (item->delButton())
        item->delButton()->addAction(
            kit::ControlEvent::touchUpInside,
            kit::whileAlive(this, &IWVideoEditScrollView::itemDelBtnClick));
    // A tile added while editing takes part in it like the others.
    if (editing_) {
        item->setEditing(true);
        auto pan = std::make_shared<kit::PanGestureRecognizer>(
            kit::whileAlive(this, &IWVideoEditScrollView::itemPan));
        item->setPan(pan);
        item->addGestureRecognizer(pan);
    }
    addSubview(item);
    // The content width grows by one 50-point tile per clip.
    setContentSize({IWVideoEditItemView::kWidth * static_cast<double>(itemAry_.size()),
                    IWVideoEditItemView::kHeight});
}

std::vector<std::shared_ptr<IWVideoEditItemView>>& IWVideoEditScrollView::sortItemAry() {
    // stable_sort keeps tiles with equal lefts in their earlier order. The array is sorted in
    // place and returned by reference, so callers work on the same storage.
    std::stable_sort(itemAry_.begin(), itemAry_.end(),
                     [](const auto& a, const auto& b) { return IW::left(*a) < IW::left(*b); });
    return itemAry_;
}

std::vector<IWDBJvVideos> IWVideoEditScrollView::getVideoList() {
    std::vector<IWDBJvVideos> list;
    for (const auto& item : sortItemAry())
        if (item->videoInfo()) list.push_back(*item->videoInfo());
    return list;
}

int64_t IWVideoEditScrollView::indexOfPoint(kit::Point point,
                                            const IWVideoEditItemView* item) const {
    for (size_t i = 0; i < itemAry_.size(); ++i) {
        const auto& other = itemAry_[i];
        // The dragged tile is skipped, so its centre is matched only against other tiles.
        if (other.get() == item) continue;
        const kit::Rect f = other->frame();
        // Bounds are half-open: a point on a tile's right or bottom edge falls outside that tile.
        if (point.x >= f.origin.x && point.x < f.origin.x + f.size.width && point.y >= f.origin.y &&
            point.y < f.origin.y + f.size.height)
            return static_cast<int64_t>(i);
    }
    // -1 when the point lies over no other tile.
    return -1;
}

void IWVideoEditScrollView::setEditing(bool editing) {
    // A repeated call with the same value does nothing, so pans and the window tap are never added
    // twice.
    if (editing == editing_) return;
    editing_ = editing;
    if (editing) {
        for (const auto& item : itemAry_) {
            item->setEditing(true);
            auto pan = std::make_shared<kit::PanGestureRecognizer>(
                kit::whileAlive(this, &IWVideoEditScrollView::itemPan));
            item->setPan(pan);
            item->addGestureRecognizer(pan);
        }
        // Without a window, no outside tap is installed.
        if (auto* window = this->window()) {
            windowTap_ = std::make_shared<kit::TapGestureRecognizer>(
                kit::whileAlive(this, &IWVideoEditScrollView::winTap));
            window->addGestureRecognizer(windowTap_);
            // The window is remembered so that detachWindowTap can take the recognizer off that
            // same window later.
            windowTapOwner_ = window->shared_from_this();
        }
        if (auto d = vsdelegate()) d->videoEditScrollViewStartEdit(*this);
        return;
    }
    for (const auto& item : itemAry_) {
        item->setEditing(false);
        // The pan is removed from the tile and the reference dropped, so the next edit adds a
        // fresh one.
        if (item->pan()) item->removeGestureRecognizer(item->pan().get());
        item->setPan(nullptr);
    }
    detachWindowTap();
    if (auto d = vsdelegate()) d->videoEditScrollViewEndEdit(*this);
}

void IWVideoEditScrollView::detachWindowTap() {
    if (!windowTap_) return;
    if (auto owner = windowTapOwner_.lock()) owner->removeGestureRecognizer(windowTap_.get());
    windowTap_.reset();
    windowTapOwner_.reset();
}

void IWVideoEditScrollView::didMoveToWindow() {
    kit::ScrollView::didMoveToWindow();
    // Leaving the window ends editing, which also takes the tap off the old window.
    if (!window() && editing_) setEditing(false);
}

void IWVideoEditScrollView::winTap(kit::GestureRecognizer&) {
    setEditing(false);
}

void IWVideoEditScrollView::itemTap(kit::GestureRecognizer& recognizer) {
    auto tapped = tileOf(recognizer);
    if (!tapped) return;
    // keep holds this view for the rest of the call, across the delegate call.
    auto keep = shared_from_this();
    for (const auto& item : itemAry_) {
        // Outside editing, the tapped tile is selected and marked to play only if it was already
        // selected, so a first tap selects and a second tap plays. Every other tile is deselected,
        // and while editing every tile is.
        if (item == tapped && !editing_) {
            item->setPlay(item->selected());
            item->setSelected(true);
        } else {
            item->setPlay(false);
            item->setSelected(false);
        }
    }
    if (auto d = vsdelegate()) d->videoEditScrollViewClickItem(*this, *tapped);
}

void IWVideoEditScrollView::itemLongPress(kit::GestureRecognizer& recognizer) {
    auto item = tileOf(recognizer);
    if (!item) return;
    auto keep = shared_from_this();
    // Only the start of the press vibrates, turns on editing and tells the delegate.
    // setEditing(true) marks the tile as editing first, so the itemPan call below accepts this
    // press.
    if (recognizer.state() == kit::GestureState::began) {
        kit::SystemSound::play(kit::SystemSound::kVibrate);
        setEditing(true);
        if (auto d = vsdelegate()) d->videoEditScrollViewLongPressItem(*this, *item);
    }
    itemPan(recognizer);  // the same press drags the tile at once
}

void IWVideoEditScrollView::itemPan(kit::GestureRecognizer& recognizer) {
    auto item = tileOf(recognizer);
    if (!item || !item->editing()) return;
    switch (recognizer.state()) {
        case kit::GestureState::began: {
            // startPoint_ is the touch within the tile, and later positions are measured against
            // it.
            startPoint_ = recognizer.locationIn(item.get());
            originPoint_ = item->center();
            // The wobble stops while the tile is lifted and comes back when it is put down.
            item->setShake(false);
            kit::View::animate(kDragDuration, [&] {
                item->setTransform(kit::AffineTransform::makeScale(kDragScale, kDragScale));
                item->setAlpha(kDragAlpha);
            });
            break;
        }
        case kit::GestureState::changed: {
            const kit::Point at = recognizer.locationIn(item.get());
            const kit::Point c = item->center();
            item->setCenter({c.x + at.x - startPoint_.x, c.y + at.y - startPoint_.y});
            const int64_t k = indexOfPoint(item->center(), item.get());
            // contain_ records whether the last move ended over another tile, and that decides at
            // the end whether the tile goes home.
            if (k < 0) {
                contain_ = false;
                break;
            }
            auto other = itemAry_[static_cast<size_t>(k)];
            const kit::Point slot = other->center();
            // The other tile takes the slot this tile left, and this tile snaps to the other's
            // slot, which becomes its new home. Dragging the tile at centre 25 over the one at 75
            // moves that one to 25 and this one to 75.
            const kit::Point vacated = originPoint_;
            kit::View::animate(kDragDuration, [&] {
                other->setCenter(vacated);
                item->setCenter(slot);
            });
            originPoint_ = slot;
            contain_ = true;
            break;
        }
        // A drag the system cancels, or one that fails, still puts the tile down.
        case kit::GestureState::ended:
        case kit::GestureState::cancelled:
        case kit::GestureState::failed: {
            // If the last move was not over another tile, the tile returns to originPoint_, the
            // last slot it took; otherwise it stays where the swap put it.
            const bool returnHome = !contain_;
            const kit::Point home = originPoint_;
            kit::View::animate(kDragDuration, [&] {
                item->setTransform(kit::AffineTransform::identity());
                item->setAlpha(1);
                if (returnHome) item->setCenter(home);
            });
            // The tile shakes again only if it is still editing.
            item->setShake(item->editing());
            break;
        }
        case kit::GestureState::possible:
            break;
    }
}

void IWVideoEditScrollView::itemDelBtnClick(kit::Control& button) {
    // The delete button's superview is its tile.
    auto item = std::dynamic_pointer_cast<IWVideoEditItemView>(button.superview());
    if (!item) return;
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, std::string("确定移除？"), std::weak_ptr<kit::AlertViewDelegate>{},
        std::string("确定"), std::vector<std::string>{"取消"});
    // The alert's handler holds the tile weakly, so a tile that is already gone when the alert is
    // answered is not removed.
    auto weakItem = std::weak_ptr<IWVideoEditItemView>(item);
    IW::showWithCompleteBlock(
        *alert, kit::whileAlive(this, [weakItem](IWVideoEditScrollView& self, int64_t index) {
            // Index 0 is the confirm button; cancel leaves the tile in place.
            if (index != 0) return;
            if (auto target = weakItem.lock()) self.removeItem(target);
        }));
}

void IWVideoEditScrollView::removeItem(const std::shared_ptr<IWVideoEditItemView>& item) {
    // keep holds this view through the removal and the delegate call.
    auto keep = shared_from_this();
    // Sorting first makes the index match the tile's slot, so every tile after it lies to its
    // right.
    auto& items = sortItemAry();
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return;
    const auto index = static_cast<size_t>(it - items.begin());
    item->removeFromSuperview();
    // Each later tile slides one tile width to the left to close the gap.
    for (size_t i = index + 1; i < items.size(); ++i) {
        auto later = items[i];
        kit::View::animate(kSlideDuration, [&] {
            IW::setLeft(*later, IW::left(*later) - IWVideoEditItemView::kWidth);
        });
    }
    // The entry is erased only after the loop, which reads the tiles after index.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    setContentSize({IWVideoEditItemView::kWidth * static_cast<double>(items.size()),
                    IWVideoEditItemView::kHeight});
    // The delegate gets the removed tile, which the caller's shared_ptr still holds.
    if (auto d = vsdelegate()) d->videoEditScrollViewDelItem(*this, *item);
}
