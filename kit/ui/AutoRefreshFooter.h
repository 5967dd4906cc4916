#pragma once
#include <functional>
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/RefreshState.h"
#include "kit/ui/ScrollView.h"

namespace kit {

// The automatically loading footer: sits below a scroll view's content (the bottom inset grows
// by its height so it can come into view) and starts refreshing by itself when, while idle, the
// view scrolls to show it whole over content that fills the view, or is dragged up over content
// shorter than the view. It never starts while the same scroll view's header refreshes, nor
// over empty content. The action runs on the next turn of the main loop, unless the load has
// ended by then. At noMoreData it waits for resetNoMoreData.
class AutoRefreshFooter : public View, public ScrollViewObserver {
public:
    static constexpr double height = 44;
    using Action = std::function<void()>;

    explicit AutoRefreshFooter(Action action);
    ~AutoRefreshFooter() override;

    // Puts a new footer on the scroll view, in place of any it had.
    static std::shared_ptr<AutoRefreshFooter> attach(ScrollView& scrollView, Action action);
    static std::shared_ptr<AutoRefreshFooter> of(const ScrollView& scrollView);
    void detach();

    KIT_TYPE_NAME(AutoRefreshFooter)
    void describeDetails(std::vector<std::string>& out) const override;

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::refreshing; }
    bool automaticallyRefresh() const { return automatic_; }
    void setAutomaticallyRefresh(bool automatic) { automatic_ = automatic; }

    void beginRefreshing();              // from idle only
    void endRefreshing();                // refreshing -> idle; the end of the list stays
    void endRefreshingWithNoMoreData();  // any state -> noMoreData
    void resetNoMoreData();              // noMoreData -> idle; a load in flight stays

    void scrollViewDidScroll(ScrollView&) override;
    void scrollViewDidChangeContentSize(ScrollView&) override;
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override;

private:
    void place(ScrollView& scrollView);
    bool mayStart(const ScrollView& scrollView) const;

    Action action_;
    std::weak_ptr<ScrollView> scrollView_;
    RefreshState state_ = RefreshState::idle;
    bool automatic_ = true;
    bool insetAdded_ = false;
};

}  // namespace kit
