#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/SearchBar.h"
#include "net/IWRespScenicAreaList.h"
#include "places/IWScenicSixPrismSearchEngine.h"
#include "places/IWScenicSixPrismView.h"

// The honeycomb search: scenic areas found by a keyword, shown as hexagonal tiles packed in a
// honeycomb that scrolls both ways. As it scrolls, tiles near the middle grow to full size and
// clear and tiles towards the edges shrink and blur, in rings; a tile opens its area's shows.
// Main thread only, but for the ring choice, which runs on a queue of its own.
class IWScenicSixPrismSearchViewController : public IWBaseViewController,
                                             public kit::ScrollViewDelegate,
                                             public kit::SearchBarDelegate {
public:
    static constexpr kit::SegueId kScenicShowsSegue{
        "idIWScenicSixPrismSearchViewControllerToIWScenicShowsViewController"};
    static constexpr const char* kRingQueueLabel =
        "cn.jorvista.IWScenicSixPrismSearchViewController";
    static constexpr const char* kNotFound = "没有找到该景区";
    static constexpr kit::Duration kNotFoundShownFor = std::chrono::milliseconds(1500);
    static constexpr double kClearSeconds = 0.3;
    static constexpr double kRingSeconds = 0.5;

    KIT_TYPE_NAME(IWScenicSixPrismSearchViewController)

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Clears the honeycomb, then asks for the areas named like the keyword. Only the latest
    // search's answer is laid out.
    void searchKeyword(const std::string& keyword);
    void searchBtnClick();
    void searchBarSearchButtonClicked(kit::SearchBar&) override;
    void sixPrismViewClick(const IWScenicSixPrismView& tile);
    // Shrinks and fades every tile away, then runs done. A clear already running takes done
    // along; without tiles done runs at once.
    void clearSixPrism(std::function<void()> done);
    void layoutSixPrism();
    // The tile of the answer's area at that position, at the frame the honeycomb gives it.
    std::shared_ptr<IWScenicSixPrismView> makeTile(const IWRespScenicAreaListDetail& area,
                                                   size_t index, kit::Rect frame);

    void didScroll(kit::ScrollView& scrollView) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    std::shared_ptr<kit::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<kit::ScrollView> scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<IWScenicSixPrismView>>& sixPrismAry() const {
        return sixPrismAry_;
    }
    const std::optional<IWRespScenicAreaList>& scenicAreaList() const { return scenicAreaList_; }
    // Where the rings are chosen; made on the first scroll (tests wait on it).
    std::shared_ptr<kit::DispatchQueue> ringQueue() const { return ringQueue_; }

    // The tiles per long row for n areas in a view of that size (at least 1).
    static int64_t tilesPerRow(size_t n, double width, double height);
    // The scale and blur a tile takes from the first ring that wholly holds its frame.
    struct Look {
        double scale;
        double blur;
    };
    static std::optional<Look> ringLook(const kit::Rect& tileFrame, const kit::Rect& visible);

private:
    void finishClear();
    // The search bar as the bar's title view, between the bar's items.
    void placeSearchBar();

    std::shared_ptr<kit::SearchBar> searchBar_;
    std::shared_ptr<kit::ScrollView> scrollView_;
    std::vector<std::shared_ptr<IWScenicSixPrismView>> sixPrismAry_;
    // The frame each tile was laid out at, untransformed, in the order of sixPrismAry_.
    std::vector<kit::Rect> layoutFrames_;
    std::optional<IWRespScenicAreaList> scenicAreaList_;
    uint64_t searchGeneration_ = 0;
    std::shared_ptr<IWScenicSixPrismSearchEngine> engine_ =
        std::make_shared<IWScenicSixPrismSearchEngine>();
    uint64_t tileGeneration_ = 0;
    bool clearing_ = false;
    std::vector<std::function<void()>> afterClear_;
    std::shared_ptr<kit::DispatchQueue> ringQueue_;
};
