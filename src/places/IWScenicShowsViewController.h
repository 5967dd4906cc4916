#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "app/IWScenicHandover.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "places/IWScenicShowsEngine.h"
#include "places/IWWaterStreamView.h"

// The shows of one scenic area, one tab per show type the area offers (learnt from the server
// first), each tab a two-column waterfall of cards paged twenty at a time, the tabs side by side
// in a horizontally paged view under a strip of titles. A card opens its show. Failures are
// silent. Main thread only.
class IWScenicShowsViewController : public IWBaseViewController,
                                    public IWScenicHandover,
                                    public IWWaterStreamViewDataSource,
                                    public IWWaterStreamViewDelegate {
public:
    static constexpr kit::SegueId kShowDetailSegue{
        "idIWScenicShowsViewControllerToIWJorvShowDetailViewController"};
    static constexpr double kTitleStripHeight = 40;
    static constexpr double kGutter = 8;

    KIT_TYPE_NAME(IWScenicShowsViewController)

    void setScenicId(int64_t scenicId) override { scenicId_ = scenicId; }
    void setScenicName(const std::string& scenicName) override { scenicName_ = scenicName; }
    int64_t scenicId() const { return scenicId_; }
    const std::string& scenicName() const { return scenicName_; }

    void loadView() override;
    void viewDidLoad() override;
    std::shared_ptr<IWLoadingViewDelegate> getLoadingView() override;

    // Moves to tab k; its first visit refreshes it. A tab that does not exist is ignored.
    void selectPage(int64_t k);
    void refreshAction(IWWaterStreamView& waterStream);
    void loadAction(IWWaterStreamView& waterStream);

    std::shared_ptr<kit::ScrollView> titleScrollView() const { return titleScrollView_; }
    std::shared_ptr<kit::ScrollView> cntScrollView() const { return cntScrollView_; }
    std::shared_ptr<kit::View> scrollTipsView() const { return scrollTipsView_; }
    int64_t scrollPage() const { return scrollPage_; }
    const std::vector<std::shared_ptr<kit::Button>>& titleButtons() const { return titleButtons_; }
    const std::vector<std::shared_ptr<IWWaterStreamView>>& waterStreams() const {
        return waterStreams_;
    }
    std::shared_ptr<IWScenicShowsEngine> engine() const { return engine_; }

    // Waterfalls.
    int64_t numberOfElementsInWaterStreamView(IWWaterStreamView& view) override;
    std::optional<int64_t> numberOfWatersInWaterStreamView(IWWaterStreamView& view) override;
    std::optional<double> waterStreamViewHeightForRowAtIndex(IWWaterStreamView& view, int64_t index,
                                                             double basedWidth) override;
    std::shared_ptr<kit::TableViewCell> waterStreamViewCellForCellAtIndex(IWWaterStreamView& view,
                                                                          int64_t index) override;
    void waterStreamViewDidSelectCell(IWWaterStreamView& view, kit::TableViewCell& cell,
                                      int64_t index) override;
    // The content view: a swipe that comes to rest chooses the tab it rests on.
    void didEndDecelerating(kit::ScrollView& scrollView) override;

    // The show (the sender) goes to the detail screen.
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

private:
    void buildTabs(const std::vector<int64_t>& types);
    void buildTabButtons(const std::vector<int64_t>& types);
    void buildWaterStreams(const std::vector<int64_t>& types);
    const IWRespJorvShowListDetail* showAt(IWWaterStreamView& view, int64_t index) const;

    int64_t scenicId_ = 0;
    std::string scenicName_;
    std::shared_ptr<kit::ScrollView> titleScrollView_;
    std::shared_ptr<kit::ScrollView> cntScrollView_;
    std::shared_ptr<kit::View> scrollTipsView_;
    int64_t scrollPage_ = -1;
    std::vector<std::shared_ptr<kit::Button>> titleButtons_;
    std::vector<std::shared_ptr<IWWaterStreamView>> waterStreams_;
    std::shared_ptr<IWScenicShowsEngine> engine_;
};
