#include "kit/ui/ScrollView.h"

#include "kit/runtime/RunLoop.h"

namespace kit {

void ScrollView::describeDetails(std::vector<std::string>& out) const {
    Point o = contentOffset();
    if (o.x != 0 || o.y != 0) {
        out.push_back("offset=(" + std::to_string(static_cast<long long>(o.x)) + "," +
                      std::to_string(static_cast<long long>(o.y)) + ")");
    }
}

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    if (b.origin == offset) return;
    View::performWithoutAnimation([&] { setBounds({offset, b.size}); });
    if (auto d = delegate()) d->didScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    setContentOffset(offset);
    if (!animated) return;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().postDelayed(scrollAnimationDuration, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate()) d->didEndScrollingAnimation(*self);
    });
}

bool ScrollView::drag(Point toOffset) {
    if (!scrollEnabled_) return false;
    auto keep = shared_from_this();
    dragging_ = true;
    if (auto d = delegate()) d->willBeginDragging(*this);
    setContentOffset(toOffset);
    dragging_ = false;
    if (auto d = delegate()) d->didEndDragging(*this, false);
    return true;
}

}  // namespace kit
