#pragma once
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseTableViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "screens/account/IWUserCenterEngine.h"

// The user centre, first screen of the "UserCenter" navigation that the feed presents: the
// signed-in user's avatar, nickname and counters (published shows, followers, users followed),
// or a sign-in button for nobody. Its rows lead to the user's published shows, collections and
// followed users (each behind the sign-in gate), and to the settings (open to anybody); the
// details row and arrow to the profile editor. It reads the account again on every appearance.
// Main thread only.
class IWUserCenterViewController : public IWBaseTableViewController {
public:
    static constexpr kit::SegueId kSettingsSegue{
        "idIWUserCenterViewControllerToIWSettingsViewController"};
    static constexpr kit::SegueId kUserInfoSegue{
        "idIWUserCenterViewControllerToIWUserInfoEditViewController"};
    static constexpr kit::SegueId kMyVideosSegue{
        "idIWUserCenterViewControllerToIWMyVideosViewController"};
    static constexpr kit::SegueId kMyCollectSegue{
        "idIWUserCenterViewControllerToIWMyCollectViewController"};
    static constexpr kit::SegueId kMyAttentionSegue{
        "idIWUserCenterViewControllerToIWMyAttentionTabelViewController"};
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_big";
    static constexpr double kHeaderHeight = 220;

    IWUserCenterViewController() : IWBaseTableViewController(kit::TableViewStyle::grouped) {}
    KIT_TYPE_NAME(IWUserCenterViewController)

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void regAndLoginBtnClick();
    void closeBtnClick();
    void userInfoBtnClick();
    bool shouldPerformSegue(kit::SegueId identifier, const std::any& sender) override;

    // Table.
    std::optional<double> heightForFooter(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForFooter(kit::TableView&, size_t section) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;
    void didScroll(kit::ScrollView&) override;

    // The link a row follows (nullptr for none).
    static std::optional<kit::SegueId> segueForRow(const kit::IndexPath& indexPath);

    std::shared_ptr<kit::Button> regAndLoginButton() const { return regAndLoginButton_; }
    std::shared_ptr<kit::Button> userInfoNextButton() const { return userInfoNextButton_; }
    std::shared_ptr<kit::Label> nicknameLabel() const { return nicknameLabel_; }
    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Button> videoButton() const { return videoButton_; }
    std::shared_ptr<kit::Button> fansButton() const { return fansButton_; }
    std::shared_ptr<kit::Button> attentionButton() const { return attentionButton_; }
    std::shared_ptr<kit::View> headerView() const { return headerView_; }
    std::shared_ptr<kit::Button> closeButton() const { return closeButton_; }
    // The counters' requests: only the newest answer for the account still signed in is shown.
    const IWNewestAnswer& userInfoAnswers() const { return engine_->answers(); }

    // "视频 %@" with the count when it is 1 or more, else the bare word.
    static std::string counterTitle(const std::string& word, std::optional<int64_t> count);

private:
    void showSignedOut();

    std::shared_ptr<kit::Button> regAndLoginButton_;
    std::shared_ptr<kit::Button> userInfoNextButton_;
    std::shared_ptr<kit::Label> nicknameLabel_;
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Button> videoButton_;
    std::shared_ptr<kit::Button> fansButton_;
    std::shared_ptr<kit::Button> attentionButton_;
    std::shared_ptr<kit::View> headerView_;
    std::shared_ptr<kit::Button> closeButton_;
    std::shared_ptr<IWUserCenterEngine> engine_ = std::make_shared<IWUserCenterEngine>();
};
