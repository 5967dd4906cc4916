/*
 * Runs the show detail screen. loadView builds the player area, the list with the info header, the
 * input bar, and the card and menu. Every one of them reports taps through one action sink into
 * perform. viewDidLoad creates the engine for showId_, listens for player notifications and loads
 * the show. didLoadShow then sizes the player to the video, loads the cover, starts playback, and
 * fetches comments, related shows and the viewer's relations. A vertical pan shrinks the player
 * area and, on release, snaps it to half its loaded height or back to full. Every segue stops
 * playback first.
 */
#include "shows/IWJorvShowDetailViewController.h"

#include <cmath>

#include "app/IWDefaultLoadingView.h"
#include "config/IWConfig.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/ImageCache.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "places/IWFootPrintViewController.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWJorvShowDetailInfoView.h"
#include "shows/IWJorvShowDetailList.h"
#include "shows/IWJorvShowDetailPanels.h"
#include "shows/IWJorvShowDetailPlayerArea.h"
#include "shows/IWUMengShare.h"
#include "ui/AlertCompletion.h"
#include "ui/NumberIW.h"
#include "ui/StringIW.h"
#include "ui/Toast.h"

namespace {

// A screen's short reports stay a little over a second and a half.
constexpr IW::ToastStyle kToastStyle{std::chrono::milliseconds(1600), std::nullopt, std::nullopt};

// An absent or empty key gives no URL, and so does a configured host that fails to parse.
// Otherwise the key is appended as a path component.
std::optional<kit::Url> onPrimaryHost(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    auto root = kit::Url::parse(IWConfig::primaryMediaHost());
    if (!root) return std::nullopt;
    return root->appendingPathComponent(*key);
}

// static_cast does not check the type. perform relies on the sender being a kit::Button for the
// uploader, like, collect and follow actions.
kit::Button& asButton(kit::View& sender) {
    return static_cast<kit::Button&>(sender);
}

}  // namespace

IWJorvShowDetailViewController::~IWJorvShowDetailViewController() = default;

std::shared_ptr<IWLoadingViewDelegate> IWJorvShowDetailViewController::getLoadingView() {
    return IWDefaultLoadingView::fromNib();
}

// Each child view gets this sink, which hands the action and the view that sent it to perform.
IWJorvShowDetailActionSink IWJorvShowDetailViewController::actionSink() {
    return kit::whileAlive(this,
                           [](IWJorvShowDetailViewController& me, IWJorvShowDetailAction action,
                              kit::View& sender) { me.perform(action, sender); });
}

// The screen's parts, placed by constraints: the player area on top at the height the screen
// gives it, the list below it down to the input bar, the input bar on the bottom. The card and
// the menu float below the navigation bar, which lies over the top of the screen.
void IWJorvShowDetailViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    const kit::Rect screen = kit::Screen::main().bounds();
    root->setFrame(screen);
    root->setBackgroundColor(kit::Color::white());
    const double width = screen.size.width;
    auto send = actionSink();

    playerArea_ = IWJorvShowDetailPlayerArea::create(width, send);
    root->addSubview(playerArea_);
    // Starts at the default video shape. setTopHeight later changes only the height constraint
    // made here, both after loading and during a pan.
    playerArea_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(0);
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.height().equalTo(width * IWJorvShowDetailEngine::kDefaultAspectRatio);
    });

    bottomTableView_ = std::make_shared<kit::TableView>();
    bottomTableView_->setAccessibilityIdentifier("list");
    bottomTableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    root->addSubview(bottomTableView_);
    info_ = IWJorvShowDetailInfoView::create(width, send);
    // Set as the table's header, so the info view scrolls away with the list.
    bottomTableView_->setTableHeaderView(info_);

    inputBar_ = IWJorvShowDetailInputBar::create(width, send);
    root->addSubview(inputBar_);
    // Pinned to the view's bottom: under a navigation bar the view is shorter than the screen.
    inputBar_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.height().equalTo(IWJorvShowDetailInputBar::kHeight);
        make.bottom().equalTo(root->bottomAnchor());
    });
    // Hangs between the player area and the input bar, so every change to the player's height
    // resizes the list.
    bottomTableView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(playerArea_->bottomAnchor());
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.bottom().equalTo(inputBar_->topAnchor());
    });

    buildCardAndMenu(width, send);
    // The pan covers the whole view, so a drag anywhere on the screen can resize the player area.
    root->addGestureRecognizer(std::make_shared<kit::PanGestureRecognizer>(
        kit::whileAlive(this, &IWJorvShowDetailViewController::mainViewPan)));
    // Lays out at once, so topHeight, which reads the frame, is correct before the first pan.
    root->layoutIfNeeded();
}

void IWJorvShowDetailViewController::buildCardAndMenu(double width,
                                                      const IWJorvShowDetailActionSink& send) {
    auto root = view();
    // The card and the menu sit just under the status and navigation bars, the card 16 points
    // lower.
    const double barBottom =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    card_ = IWJorvShowDetailUploaderCard::create(width, barBottom + 16, send);
    root->addSubview(card_);
    moreMenu_ = IWJorvShowDetailMoreMenu::create(width, barBottom, send);
    root->addSubview(moreMenu_);
    // The item's tag holds the menu state: 1 is open, 0 is closed. navMoreBtnClick flips it and
    // closeMenuAndCard resets it.
    navMoreButtonItem_ = std::make_shared<kit::BarButtonItem>();
    navMoreButtonItem_->setTitle("更多");
    navMoreButtonItem_->setAction(
        kit::whileAlive(this, &IWJorvShowDetailViewController::navMoreBtnClick));
    navigationItem().setRightBarButtonItem(navMoreButtonItem_);
}

// Both comment actions open the comment list. For a related show, the tapped view goes along as
// the segue sender, and prepareForSegue reads its tag as the next show's id.
void IWJorvShowDetailViewController::perform(IWJorvShowDetailAction action, kit::View& sender) {
    using Action = IWJorvShowDetailAction;
    switch (action) {
        case Action::play:
            return playBtnClick();
        case Action::fullscreen:
            return fullscreenBtnClick();
        case Action::uploader:
            return userAvatarBtnClick(asButton(sender));
        case Action::like:
            return likeBtnClick(asButton(sender));
        case Action::comments:
        case Action::moreComments:
            triggerSegue(kCommentListSegue);
            return;
        case Action::collect:
            return toggleRelation(asButton(sender), &IWJorvShowDetailEngine::collectJorvShow);
        case Action::share:
            return shareBtnClick();
        case Action::footprint:
            return footerBtnClick();
        case Action::relatedShow:
            triggerSegue(kRelatedShowSegue, std::any(sender.shared_from_this()));
            return;
        case Action::follow:
            return toggleRelation(asButton(sender), &IWJorvShowDetailEngine::attentionUser);
        case Action::report:
            return reportBtnClick();
        case Action::send:
            return cmntSendBtnClick();
    }
}

// Stays empty until the show has loaded.
std::optional<kit::Url> IWJorvShowDetailViewController::coverUrl() const {
    if (!engine_ || !engine_->jorvShowDetail()) return std::nullopt;
    return onPrimaryHost(engine_->jorvShowDetail()->video_cover_480x640);
}

void IWJorvShowDetailViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    // The engine must exist before the list, which is given it. bottomTableView_ is already built,
    // because loadView runs first.
    engine_ = IWJorvShowDetailEngine::initWithShowId(showId_);
    list_ = IWJorvShowDetailList::create(*bottomTableView_, kit::Screen::main().bounds().size.width,
                                         engine_, actionSink());

    // Neither observer names a sender (nullptr), so notifications from any player reach this
    // screen.
    auto& center = kit::NotificationCenter::defaultCenter();
    progressObserver_ = center.addObserver(
        IWPlayerProgressChangedNotification, nullptr,
        kit::whileAlive(this, [](IWJorvShowDetailViewController& s, const kit::Notification&) {
            s.playerProgressChange();
        }));
    stateObserver_ = center.addObserver(
        IWPlayerStateChangedNotification, nullptr,
        kit::whileAlive(this, [](IWJorvShowDetailViewController& s, const kit::Notification&) {
            s.playerStateChange();
        }));

    // A failed load leaves the loading view over the screen; nothing retries.
    engine_->getJorvShowDetail(
        kit::whileAlive(this, [](IWJorvShowDetailViewController& s, kit::Result<void> loaded) {
            // Only a successful load goes on to fill the screen.
            if (loaded) s.didLoadShow();
        }));
}

void IWJorvShowDetailViewController::didLoadShow() {
    const auto& show = *engine_->jorvShowDetail();
    const double ratio = engine_->getAVAspectRatio();
    // This is the player height at full screen width. A ratio of 0.75 on a 375-wide screen gives
    // 281.25, and the pan later snaps to this value or to half of it.
    srcHeight_ = ratio * kit::Screen::main().bounds().size.width;
    setTopHeight(srcHeight_);
    playerArea_->setAspectRatio(ratio);
    view()->layoutIfNeeded();
    // The loading view stays until the cover arrives. A cover that fails to load leaves it in
    // place.
    playerArea_->loadCover(coverUrl(), kit::whileAlive(this, [](IWJorvShowDetailViewController& s) {
                               if (auto loading = s.loadingView()) {
                                   loading->remove();
                                   s.setLoadingView(nullptr);
                               }
                           }));
    info_->show(show);

    // May wait for a signed address. No address (none signed, or no video) plays nothing.
    auto video = engine_->videoUrl();
    auto& player = playerArea_->player();
    player.play(video, onPrimaryHost(show.bk_url));
    // The player may have no title label.
    if (player.titleLabel) player.titleLabel->setText(show.show_intro);

    // false: on first load only the list's count is set, not the info view's count button.
    reloadComments(false);
    // The list reloads whatever the outcome, so a failed fetch still redraws.
    engine_->getJorvShowRecommend(
        kit::whileAlive(this, [](IWJorvShowDetailViewController& s, kit::Result<void>) {
            s.bottomTableView_->reloadData();
        }));
    refreshUserAbout();
}

// Each time the screen appears, the menu is closed and the card is hidden. The uploader button is
// also deselected, so its next tap opens the card. Comments reload only once the show has loaded,
// which covers coming back from the comment list.
void IWJorvShowDetailViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setKeyboardDistanceFromTextField(kKeyboardDistance);
    keyboard.setEnableAutoToolbar(false);
    closeMenuAndCard();
    if (auto uploader = kit::findView<kit::Button>(*info_, "uploader"))
        uploader->setSelected(false);
    card_->setHidden(true);
    if (engine_ && engine_->jorvShowDetail()) reloadComments(true);
}

// Restores the keyboard settings changed in viewWillAppear and stops playback whenever the screen
// leaves.
void IWJorvShowDetailViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    inputBar_->input().resignFirstResponder();
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setKeyboardDistanceFromTextField(kDefaultKeyboardDistance);
    keyboard.setEnableAutoToolbar(true);
    playerArea_->player().stop();
}

// Hides only the menu. viewWillAppear hides the card itself.
void IWJorvShowDetailViewController::closeMenuAndCard() {
    navMoreButtonItem_->setTag(0);
    moreMenu_->setHidden(true);
}

void IWJorvShowDetailViewController::reloadComments(bool updateCountButton) {
    engine_->getJorvShowCmnt(kit::whileAlive(
        this, [updateCountButton](IWJorvShowDetailViewController& s, kit::Result<void>) {
            const auto& list = s.engine_->cmntList();
            // With no comment list the count is empty, and both count displays receive that empty
            // value.
            auto count = list ? IW::decimalText(list->count_comments) : std::nullopt;
            s.list_->setCommentCount(count);
            if (updateCountButton) s.info_->actions().setCommentCount(count);
            s.bottomTableView_->reloadData();
        }));
}

void IWJorvShowDetailViewController::playerProgressChange() {
    // Does nothing while no player exists.
    if (auto player = playerArea_->player().player()) playerArea_->setProgress(player->progress());
}

void IWJorvShowDetailViewController::playerStateChange() {
    auto player = playerArea_->player().player();
    // The cover shows for every state but playing, and also when there is no player.
    playerArea_->setPlaying(player && player->state() == IWPlayer::kStatePlaying);
}

void IWJorvShowDetailViewController::playBtnClick() {
    if (auto player = playerArea_->player().player()) player->resume();
}

void IWJorvShowDetailViewController::fullscreenBtnClick() {
    playerArea_->player().enterFullscreen();
}

// A show tied to travels opens that travel's footprints with mode 0. Any other show opens its own
// id with mode 1, falling back to showId_.
void IWJorvShowDetailViewController::footerBtnClick() {
    if (!engine_ || !engine_->jorvShowDetail()) return;
    const auto& show = *engine_->jorvShowDetail();
    auto footprint = std::make_shared<IWFootPrintViewController>();
    if (show.travels_id) {
        footprint->getFootMarkNeedId(std::to_string(*show.travels_id), 0);
    } else {
        footprint->getFootMarkNeedId(std::to_string(show.show_id.value_or(showId_)), 1);
    }
    if (auto nav = navigationController()) nav->push(footprint, true);
}

double IWJorvShowDetailViewController::topHeight() const {
    // 0 before loadView has made the area.
    return playerArea_ ? playerArea_->frame().size.height : 0;
}

void IWJorvShowDetailViewController::setTopHeight(double height) {
    playerArea_->updateConstraints(
        [&](kit::ConstraintMaker& make) { make.height().equalTo(height); });
}

// At the start of a pan, the finger's y and the current height are recorded. An upward drag gives
// a positive d, which shrinks the area. On release, only an upward drag longer than
// kReleaseThreshold collapses the area. Every other release returns it to srcHeight_.
void IWJorvShowDetailViewController::mainViewPan(kit::GestureRecognizer& pan) {
    const kit::Point at = pan.locationIn(nullptr);
    switch (pan.state()) {
        case kit::GestureState::began:
            panStartPoint_ = at;
            panStartHeight_ = topHeight();
            break;
        case kit::GestureState::changed:
            dragWithTop(panStartPoint_.y - at.y);
            break;
        case kit::GestureState::ended: {
            const double d = panStartPoint_.y - at.y;
            auto root = view();
            auto table = bottomTableView_;
            if (std::fabs(d) > kReleaseThreshold && d > 0) {
                // Half the loaded height, but never below kMinTopHeight. With srcHeight_ at 281.25
                // the target is 140.625 unless the minimum is larger.
                const double target = std::max(srcHeight_ * 0.5, kMinTopHeight);
                // Negative when shrinking: the list grows by that much.
                const double delta = target - topHeight();
                setTopHeight(target);
                kit::View::animate(kReleaseAnimation, [&] {
                    root->layoutIfNeeded();
                    const double content = table->contentSize().height;
                    const double frameHeight = table->frame().size.height;
                    // If the end of the content would be in view once the list grows, the offset
                    // is pinned so the last content sits at the list's bottom.
                    if (content + delta <= table->contentOffset().y + frameHeight)
                        table->setContentOffset({0, content - frameHeight});
                });
            } else {
                setTopHeight(srcHeight_);
                kit::View::animate(kReleaseAnimation, [&] { root->layoutIfNeeded(); });
            }
            break;
        }
        default:
            break;
    }
}

void IWJorvShowDetailViewController::dragWithTop(double d) {
    // Only upward drags move the area, and it stops before reaching kMinTopHeight. A downward drag
    // waits for the release to restore the height.
    if (!(d > 0 && panStartHeight_ - d > kMinTopHeight)) return;
    setTopHeight(panStartHeight_ - d);
    view()->layoutIfNeeded();
    auto& table = *bottomTableView_;
    const double content = table.contentSize().height;
    const double frameHeight = table.frame().size.height;
    // Pinned to the last content the same way as on release.
    if (content <= table.contentOffset().y + frameHeight)
        table.setContentOffset({0, content - frameHeight});
}

// Every segue stops playback. A related show passes the tapped view's tag as the next screen's
// show id. The comment list receives the show's cmnt_link_id, or 0 when that is absent.
void IWJorvShowDetailViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (auto player = playerArea_->player().player()) player->stop();
    if (segue.identifier() == kRelatedShowSegue) {
        auto destination =
            std::dynamic_pointer_cast<IWJorvShowDetailViewController>(segue.destination());
        const auto* button = std::any_cast<std::shared_ptr<kit::View>>(&sender);
        if (destination && button && *button) destination->setShowId((*button)->tag());
    } else if (segue.identifier() == kCommentListSegue) {
        auto destination =
            std::dynamic_pointer_cast<IWCommentListViewController>(segue.destination());
        if (destination && engine_->jorvShowDetail())
            destination->setCmntLinkId(engine_->jorvShowDetail()->cmnt_link_id.value_or(0));
    }
}

// What a person does besides watching and scrolling: the uploader's card, the more menu,
// follow, collect, like, report, comment and share.

void IWJorvShowDetailViewController::refreshByUser(std::shared_ptr<IWUser>) {
    refreshUserAbout();
}

// Fills in the card, the like and collect states and the like count once the viewer's relations
// arrive. It runs after a load, after a user change, and after each follow or collect.
void IWJorvShowDetailViewController::refreshUserAbout() {
    engine_->getUserAboutInfo(kit::whileAlive(this, [](IWJorvShowDetailViewController& s) {
        const auto& engine = *s.engine_;
        s.card_->show(engine.userInfo() ? &*engine.userInfo() : nullptr, engine.userAttentioned());
        auto& actions = s.info_->actions();
        actions.setLiked(engine.showLiked());
        actions.setCollected(engine.showCollected());
        if (engine.jorvShowDetail())
            actions.setLikeCount(IW::decimalText(engine.jorvShowDetail()->count_like));
    }));
}

// The avatar button's selected state is the card's visibility.
void IWJorvShowDetailViewController::userAvatarBtnClick(kit::Button& sender) {
    sender.setSelected(!sender.isSelected());
    card_->setHidden(!sender.isSelected());
}

// Flips the tag between 0 and 1 and shows the menu only at 1.
void IWJorvShowDetailViewController::navMoreBtnClick(kit::BarButtonItem& sender) {
    sender.setTag(sender.tag() == 1 ? 0 : 1);
    moreMenu_->setHidden(sender.tag() != 1);
}

// Following and collecting: once somebody is signed in the button flips at once, the new state
// is sent, and the relations are read again whatever the answer.
void IWJorvShowDetailViewController::toggleRelation(kit::Button& sender, RelationSend send) {
    // Holding the button by shared pointer keeps it alive until the sign-in check answers.
    auto button = std::static_pointer_cast<kit::Button>(sender.shared_from_this());
    checkUser(kit::whileAlive(this, [button, send](IWJorvShowDetailViewController& s, bool ok,
                                                   IWUC&) {
        // Without sign-in the button does not flip and nothing is sent.
        if (!ok) return;
        button->setSelected(!button->isSelected());
        ((*s.engine_).*send)(button->isSelected(),
                             kit::whileAlive(&s, [](IWJorvShowDetailViewController& me,
                                                    kit::Result<bool>) { me.refreshUserAbout(); }));
    }));
}

// Flips at once and shows the server's count_like plus or minus one. With 10 likes, a like shows
// 11.
void IWJorvShowDetailViewController::likeBtnClick(kit::Button& sender) {
    auto button = std::static_pointer_cast<kit::Button>(sender.shared_from_this());
    checkUser(kit::whileAlive(this, [button](IWJorvShowDetailViewController& s, bool ok, IWUC&) {
        if (!ok || !s.engine_->jorvShowDetail()) return;
        button->setSelected(!button->isSelected());
        const bool like = button->isSelected();
        const int64_t count = s.engine_->jorvShowDetail()->count_like.value_or(0);
        button->setTitle(std::to_string(count + (like ? 1 : -1)));
        // The answer changes nothing: the next refresh shows the server's state.
        s.engine_->likeJorvShow(like, [](kit::Result<bool>) {});
    }));
}

// Closes the menu first. The three choices map to report types 1, 2 and 99, and any other index is
// ignored. Sign-in is checked only after a reason has been chosen.
void IWJorvShowDetailViewController::reportBtnClick() {
    closeMenuAndCard();
    auto sheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, std::weak_ptr<kit::ActionSheetDelegate>(), "取消", std::nullopt,
        std::vector<std::string>{"色情暴力", "虚假广告", "其他"});
    IW::showInView(
        *sheet, view(), kit::whileAlive(this, [](IWJorvShowDetailViewController& s, int64_t index) {
            static constexpr int64_t kReportTypes[] = {1, 2, 99};
            if (index < 0 || index > 2) return;  // the cancel button
            const int64_t type = kReportTypes[index];
            s.checkUser(
                kit::whileAlive(&s, [type](IWJorvShowDetailViewController& me, bool ok, IWUC&) {
                    if (!ok) return;
                    me.engine_->report(
                        type, kit::whileAlive(&me, [](IWJorvShowDetailViewController& again,
                                                      kit::Result<void> reported) {
                            IW::showToast(again.view(), reported ? kReportDone : kReportFailed,
                                          kToastStyle);
                        }));
                }));
        }));
}

// Sign-in is checked before the text is read, and empty text only shows a toast. After a send,
// successful or not, the comments and the count button reload and the keyboard closes.
void IWJorvShowDetailViewController::cmntSendBtnClick() {
    checkUser(kit::whileAlive(this, [](IWJorvShowDetailViewController& s, bool ok, IWUC&) {
        if (!ok) return;
        const std::string text = s.inputBar_->input().text();
        if (IW::isEmpty(text)) {
            IW::showToast(s.view(), kEmptyComment, kToastStyle);
            return;
        }
        s.engine_->cmnt(text, kit::whileAlive(&s, [](IWJorvShowDetailViewController& me,
                                                     kit::Result<void> sent) {
                            // A failed comment keeps what was typed, so it can be sent again.
                            if (sent)
                                me.inputBar_->input().setText("");
                            else
                                IW::showToast(me.view(), kCommentFailed, kToastStyle);
                            me.reloadComments(true);
                            me.inputBar_->input().resignFirstResponder();
                        }));
    }));
}

// The icon comes only from the disk cache under the cover's address, so it may be null. The text
// is the show's intro, or empty, and the link is built from showId_.
void IWJorvShowDetailViewController::shareBtnClick() {
    if (!engine_ || !engine_->jorvShowDetail()) return;
    const auto& show = *engine_->jorvShowDetail();
    std::shared_ptr<const kit::Image> icon;
    if (auto cover = coverUrl())
        icon = kit::ImageCache::shared()->imageFromDiskCacheForKey(cover->absoluteString());
    const std::string text = show.show_intro.value_or("");
    auto panel = IWUMengShare::fromNib();
    if (!panel) return;
    panel->shareUrl(IWUMengShare::showLink(showId_),
                    std::static_pointer_cast<IWJorvShowDetailViewController>(shared_from_this()),
                    IWUMengShare::shareTitle(text), std::move(icon), text);
}
