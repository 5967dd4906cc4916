#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseViewController.h"
#include "app/IWShowHandover.h"
#include "kit/base/Url.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TextView.h"
#include "shows/IWJorvShowDetailEngine.h"
#include "shows/IWJorvShowDetailProgressView.h"

class IWPlayerInterface;

// One show: its video under its cover at the top (the music follows the video), and below it a
// table of the first comments and related shows that can be dragged up over the video. Around
// them the description, the uploader and counters, the uploader's card, a more menu with the
// report, the comment input, and buttons to like, collect, follow, share, read all comments and
// open the footprint. Every server call goes through the screen's engine. Failed loads show
// nothing: the loading view stays until the cover has come. Main thread only.
class IWJorvShowDetailViewController : public IWBaseViewController,
                                       public IWShowHandover,
                                       public kit::TableViewDataSource,
                                       public kit::TableViewDelegate {
public:
    static constexpr kit::SceneId kSceneIdentifier{"idIWJorvShowDetailViewController"};
    static constexpr kit::SegueId kCommentListSegue{
        "idIWJorvShowDetailViewControllerToIWCommentListViewController"};
    static constexpr kit::SegueId kRelatedShowSegue{
        "idIWJorvShowDetailViewControllerToIWJorvShowDetailViewController"};
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_small";
    static constexpr const char* kLikeImage = "detail_like";
    static constexpr const char* kLikedImage = "detail_like_selected";
    static constexpr const char* kCommentCountImage = "detail_comment";
    static constexpr const char* kPlayImage = "jvd_play";
    static constexpr const char* kInputPlaceholder = "说点什么";
    static constexpr double kEstimatedRowHeight = 44;
    static constexpr double kMinTopHeight = 140;
    static constexpr double kReleaseThreshold = 30;
    static constexpr double kReleaseAnimation = 0.5;
    static constexpr double kHeaderHeight = 25;
    static constexpr double kFooterHeight = 44;
    static constexpr double kKeyboardDistance = 8;
    static constexpr double kDefaultKeyboardDistance = 10;
    static constexpr kit::Duration kToastDuration = std::chrono::milliseconds(1600);
    static constexpr double kInputBarHeight = 50;
    static constexpr const char* kReportDone = "举报成功！";
    static constexpr const char* kReportFailed = "举报失败，请重试！";
    static constexpr const char* kEmptyComment = "说点什么吧！";
    static constexpr const char* kCommentFailed = "评论失败，请重试！";

    std::string typeName() const override { return "IWJorvShowDetailViewController"; }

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

    // Player notices.
    void playerProgressChange();
    void playerStateChange();

    // Buttons of the top area and the lists.
    void playBtnClick();
    void fullscreenBtnClick();
    void footerBtnClick();
    void moreCmntBtnClick();
    void cmntBtnClick();
    // The drag of the list over the video.
    void mainViewPan(kit::GestureRecognizer& pan);
    void dragWithTop(double d);

    // Actions and the uploader card.
    void refreshUserAbout();
    void userAvatarBtnClick(kit::Button& sender);
    void navMoreBtnClick(kit::BarButtonItem& sender);
    void userAttentionBtnClick(kit::Button& sender);
    void collectBtnClick(kit::Button& sender);
    void likeBtnClick(kit::Button& sender);
    void reportBtnClick();
    void cmntSendBtnClick();
    void shareBtnClick();

    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    // Table.
    size_t numberOfSections(kit::TableView&) override;
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<double> heightForHeader(kit::TableView&, size_t section) override;
    std::optional<double> heightForFooter(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForHeader(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForFooter(kit::TableView&, size_t section) override;
    // Keeps the section headers and footers scrolling with the content.
    void didScroll(kit::ScrollView& scrollView) override;

    // Outlets.
    std::shared_ptr<kit::View> topOutView() const { return topOutView_; }
    std::shared_ptr<kit::TableView> bottomTableView() const { return bottomTableView_; }
    std::shared_ptr<kit::ImageView> coverImageView() const { return coverImageView_; }
    std::shared_ptr<kit::ImageView> bgCoverImageView() const { return bgCoverImageView_; }
    std::shared_ptr<kit::View> coverWapperView() const { return coverWapperView_; }
    std::shared_ptr<IWPlayerInterface> videoPlayer() const { return videoPlayer_; }
    std::shared_ptr<IWJorvShowDetailProgressView> progerssView() const { return progerssView_; }
    std::shared_ptr<kit::Label> intrLabel() const { return intrLabel_; }
    std::shared_ptr<kit::Button> countLikeButton() const { return countLikeButton_; }
    std::shared_ptr<kit::Button> countCmntButton() const { return countCmntButton_; }
    std::shared_ptr<kit::ImageView> createrAvatarImageView() const {
        return createrAvatarImageView_;
    }
    std::shared_ptr<kit::Label> createrNicknameLabel() const { return createrNicknameLabel_; }
    std::shared_ptr<kit::Label> createTimeLabel() const { return createTimeLabel_; }
    std::shared_ptr<kit::Label> cmntCountLabel() const { return cmntCountLabel_; }
    std::shared_ptr<kit::TextView> cmntTextView() const { return cmntTextView_; }
    std::shared_ptr<kit::Button> playButton() const { return playButton_; }
    std::shared_ptr<kit::Button> fullscreenButton() const { return fullscreenButton_; }
    std::shared_ptr<kit::Button> footerButton() const { return footerButton_; }
    std::shared_ptr<kit::Button> sendButton() const { return sendButton_; }
    std::shared_ptr<kit::Button> shareButton() const { return shareButton_; }
    std::shared_ptr<kit::Button> moreCmntButton() const { return moreCmntButton_; }
    std::shared_ptr<kit::View> cmntTableHeaderView() const { return cmntTableHeaderView_; }
    std::shared_ptr<kit::View> cmntTabelFooterView() const { return cmntTabelFooterView_; }
    std::shared_ptr<kit::View> recommendTableHeaderView() const {
        return recommendTableHeaderView_;
    }
    std::shared_ptr<kit::Button> userInfoButton() const { return userInfoButton_; }
    std::shared_ptr<kit::View> userInfoCardView() const { return userInfoCardView_; }
    std::shared_ptr<kit::Label> cardNicknameLabel() const { return cardNicknameLabel_; }
    std::shared_ptr<kit::Label> cardLocLabel() const { return cardLocLabel_; }
    std::shared_ptr<kit::Label> cardCountVideoLabel() const { return cardCountVideoLabel_; }
    std::shared_ptr<kit::Label> cardCountFansLabel() const { return cardCountFansLabel_; }
    std::shared_ptr<kit::Label> cardCountAttentionLabel() const { return cardCountAttentionLabel_; }
    std::shared_ptr<kit::Button> userAttentionButton() const { return userAttentionButton_; }
    std::shared_ptr<kit::Button> collectButton() const { return collectButton_; }
    std::shared_ptr<kit::Button> likeButton() const { return likeButton_; }
    std::shared_ptr<kit::BarButtonItem> navMoreButtonItem() const { return navMoreButtonItem_; }
    std::shared_ptr<kit::View> navMoreView() const { return navMoreView_; }
    std::shared_ptr<kit::Button> reportButton() const { return reportButton_; }
    std::shared_ptr<kit::PanGestureRecognizer> panGesture() const { return panGesture_; }

private:
    using RelationSend = void (IWJorvShowDetailEngine::*)(bool,
                                                          IWJorvShowDetailEngine::FlagCompletion);
    void toggleRelation(kit::Button& sender, RelationSend send);
    void buildTopArea(double width);
    void buildInfoHeader(double width);
    void buildSectionViews(double width);
    void buildInputBar(double width, double height);
    void buildCardAndMenu(double width);
    std::shared_ptr<kit::Button> actionButton(const std::shared_ptr<kit::View>& parent,
                                              kit::Rect frame, const char* title,
                                              void (IWJorvShowDetailViewController::*action)());
    std::shared_ptr<kit::Button> senderButton(
        const std::shared_ptr<kit::View>& parent, kit::Rect frame, const char* title,
        void (IWJorvShowDetailViewController::*action)(kit::Button&));

    void didLoadShow();
    void setTopHeight(double height);
    double topHeight() const;
    void closeMenuAndCard();
    void reloadComments(bool updateCountButton);
    void showToast(const std::string& text);
    bool hasComments() const;
    size_t recommendRows() const;
    // The cover's address on the primary media host; nullopt without a cover.
    std::optional<kit::Url> coverUrl() const;
    std::shared_ptr<IWJorvShowDetailViewController> self();

    int64_t showId_ = 0;
    std::shared_ptr<IWJorvShowDetailEngine> engine_;
    double srcHeight_ = 0;
    kit::Point panStartPoint_;
    double panStartHeight_ = 0;

    std::shared_ptr<kit::View> topOutView_;
    std::shared_ptr<kit::TableView> bottomTableView_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::ImageView> bgCoverImageView_;
    std::shared_ptr<kit::View> coverWapperView_;
    std::shared_ptr<IWPlayerInterface> videoPlayer_;
    std::shared_ptr<IWJorvShowDetailProgressView> progerssView_;
    std::shared_ptr<kit::Label> intrLabel_;
    std::shared_ptr<kit::Button> countLikeButton_;
    std::shared_ptr<kit::Button> countCmntButton_;
    std::shared_ptr<kit::ImageView> createrAvatarImageView_;
    std::shared_ptr<kit::Label> createrNicknameLabel_;
    std::shared_ptr<kit::Label> createTimeLabel_;
    std::shared_ptr<kit::Label> cmntCountLabel_;
    std::shared_ptr<kit::TextView> cmntTextView_;
    std::shared_ptr<kit::Button> playButton_;
    std::shared_ptr<kit::Button> fullscreenButton_;
    std::shared_ptr<kit::Button> footerButton_;
    std::shared_ptr<kit::Button> sendButton_;
    std::shared_ptr<kit::Button> shareButton_;
    std::shared_ptr<kit::Button> moreCmntButton_;
    std::shared_ptr<kit::View> infoHeaderView_;
    std::shared_ptr<kit::View> cmntTableHeaderView_;
    std::shared_ptr<kit::View> cmntTabelFooterView_;
    std::shared_ptr<kit::View> recommendTableHeaderView_;
    std::shared_ptr<kit::Button> userInfoButton_;
    std::shared_ptr<kit::View> userInfoCardView_;
    std::shared_ptr<kit::Label> cardNicknameLabel_;
    std::shared_ptr<kit::Label> cardLocLabel_;
    std::shared_ptr<kit::Label> cardCountVideoLabel_;
    std::shared_ptr<kit::Label> cardCountFansLabel_;
    std::shared_ptr<kit::Label> cardCountAttentionLabel_;
    std::shared_ptr<kit::Button> userAttentionButton_;
    std::shared_ptr<kit::Button> collectButton_;
    std::shared_ptr<kit::Button> likeButton_;
    std::shared_ptr<kit::BarButtonItem> navMoreButtonItem_;
    std::shared_ptr<kit::View> navMoreView_;
    std::shared_ptr<kit::Button> reportButton_;
    std::shared_ptr<kit::PanGestureRecognizer> panGesture_;
    kit::ObserverToken progressObserver_;
    kit::ObserverToken stateObserver_;
};
