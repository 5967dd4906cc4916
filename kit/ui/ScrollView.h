#pragma once
#include <memory>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/runtime/Duration.h"
#include "kit/ui/ScrollViewObserver.h"
#include "kit/ui/View.h"

namespace kit {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void didScroll(ScrollView&) {}
    virtual void willBeginDragging(ScrollView&) {}
    // The finger lets go with a velocity (points per millisecond, positive towards larger
    // offsets); the delegate may move where the scrolling will come to rest.
    virtual void willEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {
        (void)velocity;
        (void)targetContentOffset;
    }
    virtual void didEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void didEndDecelerating(ScrollView&) {}
    virtual void didEndScrollingAnimation(ScrollView&) {}
};

// A view whose bounds origin is the content offset. drag() stands in for a finger; a test
// scrolls without one through setContentOffset. Like the platform's, it clips its content to
// its bounds from the start, so what is scrolled out of it is not drawn over its neighbours.
class ScrollView : public View {
public:
    static constexpr Duration scrollAnimationDuration = std::chrono::milliseconds(300);
    ScrollView() { setClipsToBounds(true); }
    explicit ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }
    KIT_TYPE_NAME(ScrollView)
    void describeDetails(std::vector<std::string>& out) const override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);  // tells the observers when it changes
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);  // tells the delegate didScroll when it moves
    // Animated: the offset changes at once and didEndScrollingAnimation follows after
    // scrollAnimationDuration on the kit clock.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    // The offsets the view rests between: from minus the top and left insets to where the
    // content's far edge plus its inset meets the far edge of the bounds.
    Point minContentOffset() const;
    Point maxContentOffset() const;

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

    void addObserver(std::weak_ptr<ScrollViewObserver> observer);
    void removeObserver(const ScrollViewObserver* observer);

    // A finger drag that ends at the offset (not clamped: pulling past the top is how
    // pull-to-refresh is asked for). Ignored when scrolling is off; returns whether it ran.
    // Tells willBeginDragging, didScroll, willEndDragging, didEndDragging in that order. Let go
    // at rest, the view stays where the finger left it unless the delegate picks another
    // target.
    bool drag(Point toOffset);
    // The same drag let go with a velocity (points per millisecond): the view decelerates to a
    // target projected from the velocity and held within the resting offsets (the delegate may
    // move it), then tells didScroll and didEndDecelerating. Deceleration stops where it is when
    // something moves the offset while the drag ends (a refresh header showing itself).
    bool drag(Point toOffset, Point velocity);
    // How far a fling of one point per millisecond carries the content.
    static constexpr double decelerationDistancePerVelocity = 0.998 / (1 - 0.998);

private:
    bool performDrag(Point toOffset, Point velocity, bool settleWithinBounds);
    template <class F>
    void tellObservers(F&& f);

    Size contentSize_;
    EdgeInsets contentInset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<std::weak_ptr<ScrollViewObserver>> observers_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool dragging_ = false;
};

}  // namespace kit
