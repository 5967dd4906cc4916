#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseViewController.h"
#include "app/IWShowHandover.h"
#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/TableView.h"
#include "shows/IWJorvShowDetailAction.h"
#include "shows/IWJorvShowDetailEngine.h"

class IWJorvShowDetailPlayerArea;
class IWJorvShowDetailInfoView;
class IWJorvShowDetailList;
class IWJorvShowDetailInputBar;
class IWJorvShowDetailUploaderCard;
class IWJorvShowDetailMoreMenu;

// One show: its video under its cover at the top (the music follows the video), and below it a
// table of the first comments and related shows that can be dragged up over the video. Around
// them the description, the uploader and counters, the uploader's card, a more menu with the
// report, the comment input, and buttons to like, collect, follow, share, read all comments and
// open the footprint. Each part is a child view that builds and lays out itself and sends what
// is tapped here (perform); every server call goes through the screen's engine. Failed loads
// show nothing: the loading view stays until the cover has come. Main thread only.
class IWJorvShowDetailViewController : public IWBaseViewController, public IWShowHandover {
public:
    static constexpr kit::SceneId kSceneIdentifier{"idIWJorvShowDetailViewController"};
    static constexpr kit::SegueId kCommentListSegue{
        "idIWJorvShowDetailViewControllerToIWCommentListViewController"};
    static constexpr kit::SegueId kRelatedShowSegue{
        "idIWJorvShowDetailViewControllerToIWJorvShowDetailViewController"};
    static constexpr double kMinTopHeight = 140;
    static constexpr double kReleaseThreshold = 30;
    static constexpr double kReleaseAnimation = 0.5;
    static constexpr double kKeyboardDistance = 8;
    static constexpr double kDefaultKeyboardDistance = 10;
    static constexpr const char* kReportDone = "举报成功！";
    static constexpr const char* kReportFailed = "举报失败，请重试！";
    static constexpr const char* kEmptyComment = "说点什么吧！";
    static constexpr const char* kCommentFailed = "评论失败，请重试！";

    KIT_TYPE_NAME(IWJorvShowDetailViewController)

    int64_t showId() const { return showId_; }
    void setShowId(int64_t showId) override { showId_ = showId; }
    std::shared_ptr<IWJorvShowDetailEngine> engine() const { return engine_; }
    double srcHeight() const { return srcHeight_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    ~IWJorvShowDetailViewController() override;

    // IWBaseViewController.
    void refreshByUser(std::shared_ptr<IWUser> user) override;
    std::shared_ptr<IWLoadingViewDelegate> getLoadingView() override;

    // What the child views send: each action with the control that was tapped.
    void perform(IWJorvShowDetailAction action, kit::View& sender);

    // Player notices.
    void playerProgressChange();
    void playerStateChange();
    void playBtnClick();
    void fullscreenBtnClick();
    // The drag of the list over the video.
    void mainViewPan(kit::GestureRecognizer& pan);
    void dragWithTop(double d);
    // Reads the uploader and the signed-in user's relations again and shows them.
    void refreshUserAbout();

    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

private:
    void footerBtnClick();
    void userAvatarBtnClick(kit::Button& sender);
    void navMoreBtnClick(kit::BarButtonItem& sender);
    using RelationSend = void (IWJorvShowDetailEngine::*)(bool, IWJorvShowDetailEngine::FlagDone);
    void toggleRelation(kit::Button& sender, RelationSend send);
    void likeBtnClick(kit::Button& sender);
    void reportBtnClick();
    void cmntSendBtnClick();
    void shareBtnClick();

    void buildCardAndMenu(double width, const IWJorvShowDetailActionSink& send);
    void didLoadShow();
    void setTopHeight(double height);
    double topHeight() const;
    void closeMenuAndCard();
    void reloadComments(bool updateCountButton);
    // The cover's address on the primary media host; nullopt without a cover.
    std::optional<kit::Url> coverUrl() const;
    IWJorvShowDetailActionSink actionSink();

    int64_t showId_ = 0;
    std::shared_ptr<IWJorvShowDetailEngine> engine_;
    double srcHeight_ = 0;
    kit::Point panStartPoint_;
    double panStartHeight_ = 0;

    std::shared_ptr<IWJorvShowDetailPlayerArea> playerArea_;
    std::shared_ptr<kit::TableView> bottomTableView_;
    std::shared_ptr<IWJorvShowDetailInfoView> info_;
    std::shared_ptr<IWJorvShowDetailList> list_;
    std::shared_ptr<IWJorvShowDetailInputBar> inputBar_;
    std::shared_ptr<IWJorvShowDetailUploaderCard> card_;
    std::shared_ptr<IWJorvShowDetailMoreMenu> moreMenu_;
    std::shared_ptr<kit::BarButtonItem> navMoreButtonItem_;
    kit::ObserverToken progressObserver_;
    kit::ObserverToken stateObserver_;
};
