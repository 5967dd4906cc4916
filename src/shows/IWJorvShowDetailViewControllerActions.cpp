// What a person does on the show detail screen besides watching and scrolling: the uploader's
// card, the more menu, follow, collect, like, report, comment and share.
#include "kit/base/WhileAlive.h"
#include "kit/image/ImageCache.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ProgressHUD.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "shows/IWUMengShare.h"
#include "ui/AlertCompletion.h"
#include "ui/StringIW.h"

namespace {

// Turns an optional count into its decimal text and keeps absence as nullopt, so the label is
// cleared rather than showing 0; for example 42 gives "42".
std::optional<std::string> cardCountText(const std::optional<int64_t>& number) {
    return number ? std::optional<std::string>(std::to_string(*number)) : std::nullopt;
}

}  // namespace

// Shows text as a text-only HUD over the screen that hides itself, animated, after kToastDuration
// and is removed from its superview when hidden.
void IWJorvShowDetailViewController::showToast(const std::string& text) {
    auto hud = kit::ProgressHUD::showAddedTo(view(), true);
    hud->setMode(kit::HUDMode::text);
    hud->setLabelText(text);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kToastDuration);
}

// The user passed in is not used: the relations are read again for whoever is signed in now.
void IWJorvShowDetailViewController::refreshByUser(std::shared_ptr<IWUser>) {
    refreshUserAbout();
}

// Asks the engine for the uploader's info and the signed-in user's relations; the callback runs
// only while the screen still exists and fills the card labels, the follow, like and collect
// states and the like count from what the engine holds. With no user info every card label is
// cleared, not left with older values.
void IWJorvShowDetailViewController::refreshUserAbout() {
    engine_->getUserAboutInfo(kit::whileAlive(this, [](IWJorvShowDetailViewController& s) {
        const auto& engine = *s.engine_;
        const auto& info = engine.userInfo();
        s.cardNicknameLabel_->setText(info ? info->nick_name : std::nullopt);
        s.cardLocLabel_->setText(info ? info->city : std::nullopt);
        s.cardCountVideoLabel_->setText(info ? cardCountText(info->count_shows) : std::nullopt);
        s.cardCountFansLabel_->setText(info ? cardCountText(info->count_fans) : std::nullopt);
        s.cardCountAttentionLabel_->setText(info ? cardCountText(info->count_attention)
                                                 : std::nullopt);
        s.userAttentionButton_->setSelected(engine.userAttentioned());
        s.likeButton_->setSelected(engine.showLiked());
        s.collectButton_->setSelected(engine.showCollected());
        // The like count is set only once the show detail has loaded; until then the button keeps
        // its title.
        if (engine.jorvShowDetail())
            s.countLikeButton_->setTitle(cardCountText(engine.jorvShowDetail()->count_like));
    }));
}

// The avatar button's selected state doubles as the card's visibility: each tap flips it and shows
// or hides the card to match.
void IWJorvShowDetailViewController::userAvatarBtnClick(kit::Button& sender) {
    sender.setSelected(!sender.isSelected());
    userInfoCardView_->setHidden(!sender.isSelected());
}

// The bar item's tag is the open flag, toggled between 1 and 0. The menu shows only at 1, so any
// other starting tag counts as closed and the first tap opens it.
void IWJorvShowDetailViewController::navMoreBtnClick(kit::BarButtonItem& sender) {
    sender.setTag(sender.tag() == 1 ? 0 : 1);
    navMoreView_->setHidden(sender.tag() != 1);
}

// Follows or unfollows the uploader through the shared toggle path.
void IWJorvShowDetailViewController::userAttentionBtnClick(kit::Button& sender) {
    toggleRelation(sender, &IWJorvShowDetailEngine::attentionUser);
}

// Collects or uncollects the show through the same toggle path as following.
void IWJorvShowDetailViewController::collectBtnClick(kit::Button& sender) {
    toggleRelation(sender, &IWJorvShowDetailEngine::collectJorvShow);
}

// Following and collecting: once somebody is signed in the button flips at once, the new state
// is sent, and the relations are read again whatever the answer.
void IWJorvShowDetailViewController::toggleRelation(kit::Button& sender, RelationSend send) {
    // The control is held by a shared pointer, so the sign-in callback can still use it after this
    // call returns.
    auto button = std::static_pointer_cast<kit::Button>(sender.shared_from_this());
    checkUser(
        kit::whileAlive(this, [button, send](IWJorvShowDetailViewController& s, bool ok, IWUC&) {
            // Without a signed-in user nothing changes, not even the button.
            if (!ok) return;
            // The new selected state is the value sent. The refresh afterwards resets the button
            // from the engine whether the request worked or not.
            button->setSelected(!button->isSelected());
            ((*s.engine_).*send)(
                button->isSelected(),
                kit::whileAlive(&s, [](IWJorvShowDetailViewController& me, bool,
                                       std::optional<kit::Error>) { me.refreshUserAbout(); }));
        }));
}

// Flips the heart at once and shows the loaded count plus or minus one; for example count_like 10
// shows "11" on like and "9" on unlike. The count is read from the detail each time, not from the
// button's title.
void IWJorvShowDetailViewController::likeBtnClick(kit::Button& sender) {
    auto button = std::static_pointer_cast<kit::Button>(sender.shared_from_this());
    checkUser(kit::whileAlive(this, [button](IWJorvShowDetailViewController& s, bool ok, IWUC&) {
        // A loaded detail is needed too, since the shown count comes from it.
        if (!ok || !s.engine_->jorvShowDetail()) return;
        button->setSelected(!button->isSelected());
        const bool like = button->isSelected();
        const int64_t count = s.engine_->jorvShowDetail()->count_like.value_or(0);
        button->setTitle(std::to_string(count + (like ? 1 : -1)));
        // The answer changes nothing: the next refresh shows the server's state.
        s.engine_->likeJorvShow(like, [](bool, std::optional<kit::Error>) {});
    }));
}

void IWJorvShowDetailViewController::reportBtnClick() {
    // The menu and card are closed before the sheet of three report reasons appears.
    closeMenuAndCard();
    auto sheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, std::weak_ptr<kit::ActionSheetDelegate>(), "取消", std::nullopt,
        std::vector<std::string>{"色情暴力", "虚假广告", "其他"});
    IW::showInView(
        *sheet, view(), kit::whileAlive(this, [](IWJorvShowDetailViewController& s, int64_t index) {
            // The sheet's button index picks the report type by position: 0 gives 1, 1 gives 2, 2
            // gives 99.
            static constexpr int64_t kReportTypes[] = {1, 2, 99};
            // The same check keeps the array read in bounds: only indexes 0 to 2 are used.
            if (index < 0 || index > 2) return;  // the cancel button
            const int64_t type = kReportTypes[index];
            // The sign-in check comes after the reason is chosen, so a reason can be picked before
            // signing in.
            s.checkUser(
                kit::whileAlive(&s, [type](IWJorvShowDetailViewController& me, bool ok, IWUC&) {
                    if (!ok) return;
                    me.engine_->report(
                        type, kit::whileAlive(&me, [](IWJorvShowDetailViewController& again,
                                                      bool done, std::optional<kit::Error>) {
                            // Each outcome gets its own toast; the error itself is not shown.
                            again.showToast(done ? kReportDone : kReportFailed);
                        }));
                }));
        }));
}

// Sends the typed comment once a user is signed in; text that IW::isEmpty rejects gets a toast and
// no request.
void IWJorvShowDetailViewController::cmntSendBtnClick() {
    checkUser(kit::whileAlive(this, [](IWJorvShowDetailViewController& s, bool ok, IWUC&) {
        if (!ok) return;
        const std::string text = s.cmntTextView_->text();
        if (IW::isEmpty(text)) {
            s.showToast(kEmptyComment);
            return;
        }
        s.engine_->cmnt(text, kit::whileAlive(&s, [](IWJorvShowDetailViewController& me, bool sent,
                                                     std::optional<kit::Error>) {
                            // A failed comment keeps what was typed, so it can be sent again.
                            if (sent)
                                me.cmntTextView_->setText("");
                            else
                                me.showToast(kCommentFailed);
                            // After either outcome the comments are reloaded with the count button
                            // updated, and the keyboard is closed.
                            me.reloadComments(true);
                            me.cmntTextView_->resignFirstResponder();
                        }));
    }));
}

void IWJorvShowDetailViewController::shareBtnClick() {
    // Nothing is shared until the detail has loaded, or when the share panel cannot be built.
    if (!engine_ || !engine_->jorvShowDetail()) return;
    const auto& show = *engine_->jorvShowDetail();
    std::shared_ptr<const kit::Image> icon;
    // The icon comes only from the disk cache, keyed by the cover's address; an uncached cover or
    // none at all shares without an icon.
    if (auto cover = coverUrl())
        icon = kit::ImageCache::shared()->imageFromDiskCacheForKey(cover->absoluteString());
    // The intro, empty when absent, is both the shared text and the base of the share title.
    const std::string text = show.show_intro.value_or("");
    auto panel = IWUMengShare::fromNib();
    if (!panel) return;
    panel->shareUrl(IWUMengShare::showLink(showId_), self(), IWUMengShare::shareTitle(text),
                    std::move(icon), text);
}
