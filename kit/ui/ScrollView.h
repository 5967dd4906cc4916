#pragma once
#include <memory>

#include "kit/ui/View.h"

namespace kit {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void didScroll(ScrollView&) {}
    virtual void willBeginDragging(ScrollView&) {}
    virtual void didEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void didEndDecelerating(ScrollView&) {}
    virtual void didEndScrollingAnimation(ScrollView&) {}
};

// A view whose bounds origin is the content offset. drag() stands in for a finger.
class ScrollView : public View {
public:
    static constexpr double scrollAnimationDuration = 0.3;
    using View::View;
    std::string typeName() const override { return "ScrollView"; }
    void describeDetails(std::vector<std::string>& out) const override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);  // tells the delegate didScroll when it moves
    // Animated: the offset changes at once and didEndScrollingAnimation follows after
    // scrollAnimationDuration on the kit clock.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool isDragging() const { return dragging_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // A finger drag that ends at the offset (not clamped: pulling past the top is how
    // pull-to-refresh is asked for). Ignored when scrolling is off; returns whether it ran.
    bool drag(Point toOffset);

private:
    Size contentSize_;
    EdgeInsets contentInset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool dragging_ = false;
};

}  // namespace kit
