/*
 * Keeps a load-more footer just below a scroll view's content and starts its action when the user
 * reaches it. attach replaces any earlier footer, adds the new one as subview and observer and
 * enlarges the bottom inset by the footer height; detach undoes all three. Scroll callbacks
 * re-place the footer, then use mayStart and the geometry to call beginRefreshing. beginRefreshing
 * moves idle to refreshing and posts the action for the next loop turn. The state moves between
 * idle, refreshing and noMoreData only through the methods below.
 */
#include "kit/ui/AutoRefreshFooter.h"

#include "kit/runtime/RunLoop.h"
#include "kit/ui/RefreshHeader.h"

namespace kit {

AutoRefreshFooter::AutoRefreshFooter(Action action) : action_(std::move(action)) {}

AutoRefreshFooter::~AutoRefreshFooter() = default;

std::shared_ptr<AutoRefreshFooter> AutoRefreshFooter::attach(ScrollView& scrollView,
                                                             Action action) {
    // Detaching first removes the old footer's inset share, so the bottom inset grows by one
    // footer height, not two.
    if (auto old = of(scrollView)) old->detach();
    auto footer = std::make_shared<AutoRefreshFooter>(std::move(action));
    footer->scrollView_ = std::static_pointer_cast<ScrollView>(scrollView.shared_from_this());
    scrollView.addSubview(footer);
    scrollView.addObserver(footer);
    EdgeInsets inset = scrollView.contentInset();
    inset.bottom += height;
    scrollView.setContentInset(inset);
    // Records that this footer owns a share of the inset, so detach subtracts it exactly once.
    footer->insetAdded_ = true;
    footer->place(scrollView);
    return footer;
}

std::shared_ptr<AutoRefreshFooter> AutoRefreshFooter::of(const ScrollView& scrollView) {
    for (const auto& sub : scrollView.subviews()) {
        if (auto footer = std::dynamic_pointer_cast<AutoRefreshFooter>(sub)) return footer;
    }
    return nullptr;
}

void AutoRefreshFooter::detach() {
    // A no-op once the scroll view is gone or the footer was already detached.
    auto scroll = scrollView_.lock();
    if (!scroll) return;
    // removeFromSuperview may drop the last owning reference, so this keeps the footer alive to
    // the end of the method.
    auto keep = shared_from_this();
    if (insetAdded_) {
        EdgeInsets inset = scroll->contentInset();
        inset.bottom -= height;
        scroll->setContentInset(inset);
        insetAdded_ = false;
    }
    scroll->removeObserver(this);
    removeFromSuperview();
    scrollView_.reset();
}

void AutoRefreshFooter::describeDetails(std::vector<std::string>& out) const {
    out.push_back(std::string("state=") + refreshStateName(state_));
}

void AutoRefreshFooter::place(ScrollView& scrollView) {
    // Kept out of any surrounding animation block so the footer jumps to its place. Content 800
    // high in a 320-wide view gives the frame (0, 800, 320, 44).
    View::performWithoutAnimation([&] {
        setFrame({0, scrollView.contentSize().height, scrollView.bounds().width(), height});
    });
}

void AutoRefreshFooter::beginRefreshing() {
    if (state_ != RefreshState::idle) return;
    state_ = RefreshState::refreshing;
    // Weak, so a pending turn does not keep a detached footer alive.
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<AutoRefreshFooter>(weak.lock());
        // An endRefreshing or noMoreData before this turn cancels the action.
        if (!self || self->state_ != RefreshState::refreshing || !self->action_) return;
        // Copied so the action may replace action_ or detach the footer without destroying the
        // function while it runs.
        auto action = self->action_;
        action();
    });
}

void AutoRefreshFooter::endRefreshing() {
    if (state_ == RefreshState::refreshing) state_ = RefreshState::idle;
}

void AutoRefreshFooter::endRefreshingWithNoMoreData() {
    state_ = RefreshState::noMoreData;
}

void AutoRefreshFooter::resetNoMoreData() {
    if (state_ == RefreshState::noMoreData) state_ = RefreshState::idle;
}

bool AutoRefreshFooter::mayStart(const ScrollView& scroll) const {
    if (state_ != RefreshState::idle || !automatic_ || isHidden()) return false;
    if (scroll.contentSize().height <= 0) return false;
    auto header = RefreshHeader::of(scroll);
    return !(header && header->isRefreshing());
}

void AutoRefreshFooter::scrollViewDidScroll(ScrollView& scroll) {
    place(scroll);
    if (!mayStart(scroll)) return;
    EdgeInsets inset = scroll.contentInset();
    double viewHeight = scroll.bounds().height();
    double contentHeight = scroll.contentSize().height;
    // Over content shorter than the view the footer is always in sight; only a drag starts it.
    if (inset.top + contentHeight <= viewHeight) return;
    // Starts when the footer is fully in view: with inset bottom 44, view height 600 and content
    // 1000, it starts once offset y reaches 444.
    if (scroll.contentOffset().y + viewHeight >= contentHeight + inset.bottom) beginRefreshing();
}

void AutoRefreshFooter::scrollViewDidChangeContentSize(ScrollView& scroll) {
    place(scroll);
}

void AutoRefreshFooter::scrollViewDidEndDragging(ScrollView& scroll, bool) {
    if (!mayStart(scroll)) return;
    EdgeInsets inset = scroll.contentInset();
    // Content that fills the view is left to scrollViewDidScroll.
    if (inset.top + scroll.contentSize().height > scroll.bounds().height()) return;
    // Dragged up over short content.
    if (scroll.contentOffset().y > -inset.top) beginRefreshing();
}

}  // namespace kit
