/*
 * Implements the pull-to-refresh header's state machine. attach puts the header on a scroll view
 * as both subview and observer; the scroll callbacks move it between idle and pulling while a
 * finger drags, and letting go while pulling begins a refresh. A refresh grows the scroll view's
 * top inset by the header's height and records that in insetAdded_, which endRefreshing and detach
 * take back. place subtracts insetAdded_, so the header always sits just above the content's own
 * top. The action runs on a later main-loop turn, and only if the header is still refreshing then.
 */
#include "kit/ui/RefreshHeader.h"

#include "kit/runtime/RunLoop.h"

namespace kit {

RefreshHeader::RefreshHeader(Action action) : action_(std::move(action)) {}

RefreshHeader::~RefreshHeader() = default;

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView, Action action) {
    // The old header is detached first so it gives back any inset it added before the new one
    // measures the inset in place().
    if (auto old = of(scrollView)) old->detach();
    auto header = std::make_shared<RefreshHeader>(std::move(action));
    // shared_from_this needs the scroll view to be owned by a shared_ptr already.
    auto scroll = std::static_pointer_cast<ScrollView>(scrollView.shared_from_this());
    header->scrollView_ = scroll;
    scrollView.addSubview(header);
    scrollView.addObserver(header);
    header->place(scrollView);
    return header;
}

// Returns the first subview that is a RefreshHeader, or null when there is none.
std::shared_ptr<RefreshHeader> RefreshHeader::of(const ScrollView& scrollView) {
    for (const auto& sub : scrollView.subviews()) {
        if (auto header = std::dynamic_pointer_cast<RefreshHeader>(sub)) return header;
    }
    return nullptr;
}

void RefreshHeader::detach() {
    auto scroll = scrollView_.lock();
    if (!scroll) return;
    // Holds a strong reference so that removeFromSuperview, which may drop the last owner, cannot
    // destroy the header partway through this method.
    auto keep = shared_from_this();
    // Only the inset this header added is taken back; any inset the screen set stays as it was.
    if (insetAdded_ != 0) {
        EdgeInsets inset = scroll->contentInset();
        inset.top -= insetAdded_;
        scroll->setContentInset(inset);
        insetAdded_ = 0;
    }
    state_ = RefreshState::idle;
    scroll->removeObserver(this);
    removeFromSuperview();
    scrollView_.reset();
}

void RefreshHeader::describeDetails(std::vector<std::string>& out) const {
    out.push_back(std::string("state=") + refreshStateName(state_));
}

void RefreshHeader::place(ScrollView& scrollView) {
    // ignoredTop is the inset without the header's own share. With a top inset of 64 while
    // refreshing, the inset is 118 and insetAdded_ is 54, so ignoredTop is 64 and the frame's y is
    // -54 - 64 = -118.
    double ignoredTop = scrollView.contentInset().top - insetAdded_;
    View::performWithoutAnimation([&] {
        setFrame({0, -height - ignoredTop, scrollView.bounds().width(), height});
    });
}

void RefreshHeader::beginRefreshing() {
    if (state_ == RefreshState::refreshing) return;
    state_ = RefreshState::refreshing;
    if (auto scroll = scrollView_.lock()) {
        EdgeInsets inset = scroll->contentInset();
        inset.top += height;
        insetAdded_ = height;
        scroll->setContentInset(inset);
        place(*scroll);
        // Scrolls to minus the new top inset so the whole header shows. With no other inset that
        // is y = -54.
        scroll->setContentOffset({scroll->contentOffset().x, -inset.top});
    }
    // Posted with a weak pointer, so a header destroyed before its turn is neither kept alive nor
    // called.
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<RefreshHeader>(weak.lock());
        // A refresh ended before its turn came has nothing left to do.
        if (!self || self->state_ != RefreshState::refreshing || !self->action_) return;
        auto action = self->action_;
        action();
    });
}

void RefreshHeader::endRefreshing() {
    // Ending a refresh that is not running changes nothing, and the inset is not touched.
    if (state_ != RefreshState::refreshing) return;
    state_ = RefreshState::idle;
    auto scroll = scrollView_.lock();
    // Without a scroll view only the state resets.
    if (!scroll) return;
    EdgeInsets inset = scroll->contentInset();
    inset.top -= insetAdded_;
    insetAdded_ = 0;
    scroll->setContentInset(inset);
    place(*scroll);
    // The offset is pulled back only when it lies above the new top. After the inset drops to 0,
    // an offset of -54 goes to 0, while a list the user has scrolled down stays put.
    if (scroll->contentOffset().y < -inset.top) {
        scroll->setContentOffset({scroll->contentOffset().x, -inset.top});
    }
}

void RefreshHeader::scrollViewDidScroll(ScrollView& scroll) {
    // Placed on every scroll so the frame follows the current width and inset.
    place(scroll);
    if (state_ == RefreshState::refreshing || !scroll.isDragging()) return;
    // Pulled so far that the whole header shows above the content.
    double threshold = -(scroll.contentInset().top + height);
    double y = scroll.contentOffset().y;
    // With a top inset of 0 the threshold is -54. A drag to y = -60 turns idle into pulling, and
    // easing back to -50 returns it to idle.
    if (state_ == RefreshState::idle && y < threshold) {
        state_ = RefreshState::pulling;
    } else if (state_ == RefreshState::pulling && y >= threshold) {
        state_ = RefreshState::idle;
    }
}

void RefreshHeader::scrollViewDidChangeContentSize(ScrollView& scroll) {
    place(scroll);
}

void RefreshHeader::scrollViewDidEndDragging(ScrollView&, bool) {
    // beginRefreshing moves the offset here, which makes the scroll view's drag skip its
    // deceleration.
    if (state_ == RefreshState::pulling) beginRefreshing();
}

}  // namespace kit
