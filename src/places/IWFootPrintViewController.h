#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/VisualEffectView.h"
#include "net/IWRespTravelsDetail.h"
#include "places/IWFootPrintEngine.h"
#include "places/IWLookUpBMapView.h"
#include "places/IWSingleVideoDetailView.h"
#include "places/IWTimeLineView.h"

class IWPlayer;

// A travel's footprint: its stops as clustered pins on a full-screen map, a numbered time line
// that slides in from the right, a panel with the first stop, and a stop's video played over the
// map when its cover is tapped in a pin's strip. Not a storyboard scene: the show detail screen
// makes it, hands it an identifier with getFootMarkNeedId and pushes it.
//
// The kit's navigation controller lays the screen's own view under the bar; this screen keeps its
// content in contentView(), which starts below the bar (the "view" of the layout rules below).
class IWFootPrintViewController : public IWBaseViewController, public IWTimeLineViewDelegate {
public:
    static constexpr const char* kTitle = "足迹详情";
    static constexpr const char* kFailureText = "数据访问失败";
    static constexpr const char* kNoVideoText = "视频暂时无法播放";
    static constexpr kit::Duration kFailureShowTime = std::chrono::milliseconds(700);
    static constexpr double kTimeLineAnimation = 0.3;
    static constexpr double kPanelAnimation = 0.5;
    static constexpr double kTimeLineZoom = 15;

    IWFootPrintViewController() = default;
    ~IWFootPrintViewController() override;

    // Kind 0: a travel's identifier; any other kind: a show's. A missing or empty identifier
    // loads nothing. The answer is kept until the view exists.
    void getFootMarkNeedId(const std::optional<std::string>& needId, int64_t idType);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    KIT_TYPE_NAME(IWFootPrintViewController)

    // IWTimeLineViewDelegate: closes the time line and shows the stop at zoom level 15.
    void timeLineView(IWTimeLineView& view, const IWRespTravelsDetailListDetail& stop) override;

    // The calendar button and a tap on the veil.
    void showTimeLineAction();
    void tapAction();
    void backAction();
    // The close button, and every progress notice of any player.
    void removeIWPlayerWithDismissButton();
    void removeIWPlayer();

    const std::optional<std::string>& footID() const { return footID_; }
    const std::shared_ptr<kit::View>& contentView() const { return contentView_; }
    const std::shared_ptr<IWLookUpBMapView>& mapBackView() const { return mapBackView_; }
    const std::shared_ptr<IWSingleVideoDetailView>& singleDetailView() const {
        return singleDetailView_;
    }
    const std::shared_ptr<kit::ProgressHUD>& loading() const { return loading_; }
    const std::shared_ptr<kit::VisualEffectView>& effectView() const { return effectView_; }
    const std::shared_ptr<kit::Button>& timeLineButton() const { return timeLineButton_; }
    const std::shared_ptr<IWTimeLineView>& timeLineView() const { return timeLineView_; }
    const std::shared_ptr<IWPlayer>& iwPlayer() const { return iwPlayer_; }
    const std::shared_ptr<kit::View>& iwPlayerBackView() const { return iwPlayerBackView_; }
    const std::shared_ptr<kit::ImageView>& playIcon() const { return playIcon_; }
    const std::shared_ptr<kit::Button>& dismissButton() const { return dismissButton_; }
    bool isRequestOutstanding() const { return requestOutstanding_; }

private:
    void loadTravelData();
    void loadFootPrintData();
    void startLoad(int64_t idType);
    void handleServiceDate(std::optional<IWRespTravelsDetail> model);
    void setupPrepareUI();
    void addTimeLineButtonAndView();
    void playVideoOnView(const std::shared_ptr<IWLookUpBMapView>& map);
    void playVideo(const std::string& video);
    void addPlayIcon();
    void checkUserID(std::optional<int64_t> ownerId);
    void addEditButton();
    void loadingClusterNailPositon(const IWRespTravelsDetailListDetail& stop);
    void updateFrameWith(const IWRespTravelsDetailListDetail& stop);
    void setDefaultAlertWithTitle(const std::string& title);
    void removeWindowViews();
    std::shared_ptr<kit::View> applicationWindow();

    std::optional<std::string> footID_;
    std::shared_ptr<IWFootPrintEngine> engine_ = std::make_shared<IWFootPrintEngine>();
    bool requestOutstanding_ = false;
    bool loadingShown_ = false;
    // An answer that came before the view was built, applied once it is.
    std::optional<std::optional<IWRespTravelsDetail>> earlyAnswer_;

    std::shared_ptr<kit::View> contentView_;
    std::shared_ptr<IWLookUpBMapView> mapBackView_;
    std::shared_ptr<IWSingleVideoDetailView> singleDetailView_;
    std::shared_ptr<kit::ProgressHUD> loading_;
    std::shared_ptr<kit::VisualEffectView> effectView_;
    std::shared_ptr<kit::Button> timeLineButton_;
    std::shared_ptr<IWTimeLineView> timeLineView_;
    std::shared_ptr<IWPlayer> iwPlayer_;
    std::shared_ptr<kit::View> iwPlayerBackView_;
    std::shared_ptr<kit::View> playerHolder_;
    std::shared_ptr<kit::ImageView> playIcon_;
    std::shared_ptr<kit::Button> dismissButton_;
    kit::ObserverToken progressObserver_;
};
