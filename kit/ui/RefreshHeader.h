#pragma once
#include <functional>
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/RefreshState.h"
#include "kit/ui/ScrollView.h"

namespace kit {

// The pull-to-refresh header: sits above a scroll view's content. Pulled past its own height
// while dragging it is pulling; let go there it refreshes. Refreshing keeps it in view (the top
// inset grows by its height) and runs the action on the next turn of the main loop, unless the
// refresh has ended by then. endRefreshing gives the inset back.
class RefreshHeader : public View, public ScrollViewObserver {
public:
    static constexpr double height = 54;
    using Action = std::function<void()>;

    explicit RefreshHeader(Action action);
    ~RefreshHeader() override;

    // Puts a new header on the scroll view, in place of any it had.
    static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView, Action action);
    static std::shared_ptr<RefreshHeader> of(const ScrollView& scrollView);
    // Takes the header off its scroll view (giving back the inset it holds).
    void detach();

    KIT_TYPE_NAME(RefreshHeader)
    void describeDetails(std::vector<std::string>& out) const override;

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::refreshing; }
    void beginRefreshing();  // scrolls to show the header; nothing when already refreshing
    void endRefreshing();

    void scrollViewDidScroll(ScrollView&) override;
    void scrollViewDidChangeContentSize(ScrollView&) override;
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override;

private:
    void place(ScrollView& scrollView);

    Action action_;
    std::weak_ptr<ScrollView> scrollView_;
    RefreshState state_ = RefreshState::idle;
    double insetAdded_ = 0;
};

}  // namespace kit
