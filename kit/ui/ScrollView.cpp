/*
 * Implements scrolling on top of View: the content offset is the bounds origin. setContentOffset
 * moves the bounds, then tells the observers and after them the delegate. performDrag stands in
 * for a finger: it raises the dragging flag, announces the drag, moves the offset, works out a
 * resting target, announces the end, and may then move on to the target. Observers are held weakly
 * and are told through a copy of the list.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>

#include "kit/runtime/RunLoop.h"

namespace kit {

void ScrollView::describeDetails(std::vector<std::string>& out) const {
    Point o = contentOffset();
    // A zero offset is left out, and each coordinate is cut toward zero, so -54.7 shows as -54.
    if (o.x != 0 || o.y != 0) {
        out.push_back("offset=(" + std::to_string(static_cast<long long>(o.x)) + "," +
                      std::to_string(static_cast<long long>(o.y)) + ")");
    }
}

template <class F>
void ScrollView::tellObservers(F&& f) {
    // An observer may remove itself (or others) while being told.
    auto list = observers_;
    // Observers that have expired are skipped here; removeObserver prunes them from the list.
    for (auto& weak : list) {
        if (auto o = weak.lock()) f(*o);
    }
}

void ScrollView::addObserver(std::weak_ptr<ScrollViewObserver> observer) {
    observers_.push_back(std::move(observer));
}

void ScrollView::removeObserver(const ScrollViewObserver* observer) {
    // Drops every entry for this observer, including duplicates, together with any entries that
    // have expired.
    std::erase_if(observers_, [&](const auto& weak) {
        auto o = weak.lock();
        return !o || o.get() == observer;
    });
}

void ScrollView::setContentSize(Size size) {
    if (contentSize_ == size) return;
    contentSize_ = size;
    // lock() yields null for a view that no shared_ptr owns, so this also works on an unowned
    // view. When the view is owned, it stays alive even if an observer drops it.
    auto keep = weak_from_this().lock();
    tellObservers([&](ScrollViewObserver& o) { o.scrollViewDidChangeContentSize(*this); });
}

Point ScrollView::minContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

// With a bounds height of 667 and no insets, a content height of 1000 gives a max y of 333. A
// content height of 300 would give -367, so the max falls back to the min, 0.
Point ScrollView::maxContentOffset() const {
    Size view = bounds().size;
    Point min = minContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - view.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - view.height)};
}

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    // An unchanged offset tells nobody.
    if (b.origin == offset) return;
    auto keep = weak_from_this().lock();
    View::performWithoutAnimation([&] { setBounds({offset, b.size}); });
    // Observers are told before the delegate, so a refresh header has already placed itself when
    // the delegate hears of the scroll.
    tellObservers([&](ScrollViewObserver& o) { o.scrollViewDidScroll(*this); });
    if (auto d = delegate()) d->didScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    setContentOffset(offset);
    if (!animated) return;
    std::weak_ptr<View> weak = weak_from_this();
    // Only the delegate callback is delayed; the offset has already moved. The weak capture skips
    // the callback once the view is gone.
    RunLoop::main().postDelayed(scrollAnimationDuration, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate()) d->didEndScrollingAnimation(*self);
    });
}

bool ScrollView::drag(Point toOffset) {
    // Without a velocity the target is not clamped, so the view rests exactly where the finger
    // left it.
    return performDrag(toOffset, {0, 0}, false);
}

bool ScrollView::drag(Point toOffset, Point velocity) {
    return performDrag(toOffset, velocity, true);
}

bool ScrollView::performDrag(Point toOffset, Point velocity, bool settleWithinBounds) {
    if (!scrollEnabled_) return false;
    // Unlike setContentOffset, this needs the view to be owned by a shared_ptr, since
    // shared_from_this needs an owner.
    auto keep = shared_from_this();
    // dragging_ is true while didScroll is told, so observers see a drag in progress; the refresh
    // header changes its state only then.
    dragging_ = true;
    tellObservers([&](ScrollViewObserver& o) { o.scrollViewWillBeginDragging(*this); });
    if (auto d = delegate()) d->willBeginDragging(*this);
    setContentOffset(toOffset);
    Point released = contentOffset();
    Point target = released;
    if (settleWithinBounds) {
        Point min = minContentOffset(), max = maxContentOffset();
        // decelerationDistancePerVelocity is 0.998 / 0.002 = 499. Let go at y = 100 with velocity
        // 1, the projection is 599, which a max of 333 clamps to 333.
        target = {
            std::clamp(released.x + velocity.x * decelerationDistancePerVelocity, min.x, max.x),
            std::clamp(released.y + velocity.y * decelerationDistancePerVelocity, min.y, max.y)};
    }
    if (auto d = delegate()) d->willEndDragging(*this, velocity, target);
    // A zero velocity, or a clamp back onto the release point, means no deceleration.
    bool decelerate = !(target == released);
    // Cleared before didEndDragging, so observers told of the end no longer see a drag.
    dragging_ = false;
    tellObservers([&](ScrollViewObserver& o) { o.scrollViewDidEndDragging(*this, decelerate); });
    if (auto d = delegate()) d->didEndDragging(*this, decelerate);
    if (!decelerate) return true;
    // If something moved the offset during didEndDragging, the deceleration stops where that left
    // it. didEndDecelerating is still told either way.
    if (contentOffset() == released) setContentOffset(target);
    if (auto d = delegate()) d->didEndDecelerating(*this);
    return true;
}

}  // namespace kit
