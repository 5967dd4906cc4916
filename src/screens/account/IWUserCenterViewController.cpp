/*
 * Builds the stretching header and two static sections in loadView and wires the header's buttons
 * in viewDidLoad. viewWillAppear fills the header from the account and fetches the counters
 * through the engine. Row taps look their segue up in a fixed table. shouldPerformSegue lets the
 * settings segue through; for every other segue it runs the sign-in check and allows it only when
 * a user is signed in. Scrolling stretches the header.
 */
#include "screens/account/IWUserCenterViewController.h"

#include "account/IWUC.h"
#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "screens/account/IWAccountForms.h"

namespace {

// Section 0: the user's lists; section 1: the settings.
const std::optional<kit::SegueId> kRowSegues[2][3] = {
    {IWUserCenterViewController::kMyVideosSegue, IWUserCenterViewController::kMyCollectSegue,
     IWUserCenterViewController::kMyAttentionSegue},
    {IWUserCenterViewController::kSettingsSegue, std::nullopt, std::nullopt},
};

}  // namespace

std::string IWUserCenterViewController::counterTitle(const std::string& word,
                                                     std::optional<int64_t> count) {
    // An absent, zero or negative count gives the bare word. For example, 5 gives "视频 5" and 0
    // gives "视频".
    if (!count || *count < 1) return word;
    return word + " " + std::to_string(*count);
}

std::optional<kit::SegueId> IWUserCenterViewController::segueForRow(
    const kit::IndexPath& indexPath) {
    // Checked before indexing the 2×3 table, so section 2 or row 3 gives nullopt rather than
    // reading past it.
    if (indexPath.section >= 2 || indexPath.row >= 3) return std::nullopt;
    return kRowSegues[indexPath.section][indexPath.row];
}

void IWUserCenterViewController::loadView() {
    IWBaseTableViewController::loadView();
    auto table = tableView();
    const double w = table->bounds().size.width;

    headerView_ = IWAccountForms::addStretchingHeader(*table, kHeaderHeight);
    closeButton_ = IWAccountForms::addButton(headerView_, {10, 24, 44, 44}, "关闭");
    // The 72-point avatar is centred (x is 151.5 on a 375-wide table); a corner radius of 36 with
    // clipping makes it a circle.
    avatarImageView_ = std::make_shared<kit::ImageView>(kit::Rect{w / 2 - 36, 50, 72, 72});
    avatarImageView_->layer().setCornerRadius(36);
    avatarImageView_->setClipsToBounds(true);
    headerView_->addSubview(avatarImageView_);
    nicknameLabel_ = IWAccountForms::addLabel(headerView_, {20, 130, w - 40, 24}, "", 16);
    nicknameLabel_->setTextAlignment(kit::TextAlignment::center);
    userInfoNextButton_ = IWAccountForms::addButton(headerView_, {w - 44, 72, 34, 34}, ">");
    regAndLoginButton_ =
        IWAccountForms::addButton(headerView_, {w / 2 - 60, 128, 120, 30}, "登录/注册");
    // Three equal counter buttons span the header's width at y 176.
    const double third = w / 3;
    videoButton_ = IWAccountForms::addButton(headerView_, {0, 176, third, 44}, "视频");
    fansButton_ = IWAccountForms::addButton(headerView_, {third, 176, third, 44}, "粉丝");
    attentionButton_ = IWAccountForms::addButton(headerView_, {2 * third, 176, third, 44}, "关注");

    setStaticCells({{IWAccountForms::makeRow("我的视频"), IWAccountForms::makeRow("我的收藏"),
                     IWAccountForms::makeRow("我的关注")},
                    {IWAccountForms::makeRow("设置")}});
}

void IWUserCenterViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    using F = IWUserCenterViewController;
    IWAccountForms::onTap(*regAndLoginButton_, this, &F::regAndLoginBtnClick);
    IWAccountForms::onTap(*closeButton_, this, &F::closeBtnClick);
    IWAccountForms::onTap(*userInfoNextButton_, this, &F::userInfoBtnClick);
    auto follow = [this](kit::SegueId segue) {
        // Each action follows the segue captured for its own button, and only while the screen is
        // alive.
        return kit::whileAlive(this, [segue](IWUserCenterViewController& self, kit::Control&) {
            self.triggerSegue(segue);
        });
    };
    videoButton_->addAction(kit::ControlEvent::touchUpInside, follow(kMyVideosSegue));
    attentionButton_->addAction(kit::ControlEvent::touchUpInside, follow(kMyAttentionSegue));
}

void IWUserCenterViewController::viewWillAppear(bool animated) {
    IWBaseTableViewController::viewWillAppear(animated);
    auto user = engine_->user();
    if (!user) {
        showSignedOut();
        return;
    }
    // The signed-in state hides the sign-in button and shows the nickname and the details arrow;
    // showSignedOut does the reverse.
    regAndLoginButton_->setHidden(true);
    nicknameLabel_->setHidden(false);
    nicknameLabel_->setText(user->nickName);
    userInfoNextButton_->setHidden(false);
    std::optional<kit::Url> avatar;
    // With no small avatar, or text that gives no URL, the placeholder image is shown.
    if (user->avatarSmall) avatar = kit::Url::parse(user->avatarSmall->text());
    kit::setImageWithUrl(avatarImageView_, avatar, kit::Image::named(kAvatarPlaceholder));
    // Without an id no counters are requested, and the buttons keep their current titles.
    if (!user->id) return;
    engine_->getUserInfo(
        *user->id, kit::whileAlive(this, [](IWUserCenterViewController& self,
                                            kit::Result<IWUserCenterEngine::Counters> counters) {
            if (!counters) return;  // the counters keep their titles
            self.videoButton_->setTitle(counterTitle("视频", counters->shows));
            self.fansButton_->setTitle(counterTitle("粉丝", counters->fans));
            self.attentionButton_->setTitle(counterTitle("关注", counters->attention));
        }));
}

void IWUserCenterViewController::showSignedOut() {
    // Resets the counter titles to bare words so a previous user's counts are not left showing.
    regAndLoginButton_->setHidden(false);
    nicknameLabel_->setHidden(true);
    userInfoNextButton_->setHidden(true);
    kit::setImageWithUrl(avatarImageView_, std::nullopt, kit::Image::named(kAvatarPlaceholder));
    videoButton_->setTitle("视频");
    fansButton_->setTitle("粉丝");
    attentionButton_->setTitle("关注");
}

void IWUserCenterViewController::regAndLoginBtnClick() {
    // The check's callback does nothing; the header is filled from the account only in
    // viewWillAppear.
    checkUser([](bool, IWUC&) {});
}

void IWUserCenterViewController::closeBtnClick() {
    IWAccountForms::dismissNavigation(*this);
}

void IWUserCenterViewController::userInfoBtnClick() {
    triggerSegue(kUserInfoSegue);
}

bool IWUserCenterViewController::shouldPerformSegue(kit::SegueId identifier, const std::any&) {
    if (identifier == kSettingsSegue) return true;
    // Whether the segue goes ahead depends on the engine reporting a user right after the check is
    // started.
    checkUser([](bool, IWUC&) {});
    return engine_->user() != nullptr;
}

std::optional<double> IWUserCenterViewController::heightForFooter(kit::TableView&, size_t) {
    return 10;
}

std::shared_ptr<kit::View> IWUserCenterViewController::viewForFooter(kit::TableView&, size_t) {
    return IWAccountForms::clearView();
}

void IWUserCenterViewController::didSelectRow(kit::TableView& table,
                                              const kit::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // A tap on a row with no segue only deselects it.
    if (auto segue = segueForRow(indexPath)) triggerSegue(*segue, indexPath);
}

void IWUserCenterViewController::didScroll(kit::ScrollView& scrollView) {
    // The header follows the vertical content offset on every scroll.
    IWAccountForms::stretchHeader(headerView_, scrollView.contentOffset().y);
}
