#include "shows/IWJorvShowDetailViewController.h"

#include <cmath>

#include "app/IWDefaultLoadingView.h"
#include "config/IWConfig.h"
#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "objectstore/IWQiniuManager.h"
#include "places/IWFootPrintViewController.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWCommentListViewController.h"
#include "ui/DateIW.h"

namespace {

std::optional<kit::Url> onPrimaryHost(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    auto root = kit::Url::parse(IWConfig::primaryMediaHost());
    if (!root) return std::nullopt;
    return root->appendingPathComponent(*key);
}

std::optional<std::string> countText(const std::optional<int64_t>& number) {
    return number ? std::optional<std::string>(std::to_string(*number)) : std::nullopt;
}

}  // namespace

IWJorvShowDetailViewController::~IWJorvShowDetailViewController() = default;

std::shared_ptr<IWLoadingViewDelegate> IWJorvShowDetailViewController::getLoadingView() {
    return IWDefaultLoadingView::fromNib();
}

std::optional<kit::Url> IWJorvShowDetailViewController::coverUrl() const {
    if (!engine_ || !engine_->jorvShowDetail()) return std::nullopt;
    return onPrimaryHost(engine_->jorvShowDetail()->video_cover_480x640);
}

void IWJorvShowDetailViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    engine_ = IWJorvShowDetailEngine::initWithShowId(showId_);
    auto me = self();
    bottomTableView_->setRowHeight(kit::TableView::automaticDimension);
    bottomTableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    bottomTableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(me));
    bottomTableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(me));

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
    engine_->getJorvShowDetail(kit::whileAlive(
        this, [](IWJorvShowDetailViewController& s, bool ok, std::optional<kit::Error>) {
            if (ok) s.didLoadShow();
        }));
}

void IWJorvShowDetailViewController::didLoadShow() {
    const auto& show = *engine_->jorvShowDetail();
    const double ratio = engine_->getAVAspectRatio();
    srcHeight_ = ratio * kit::Screen::main().bounds().size.width;
    setTopHeight(srcHeight_);
    coverImageView_->updateConstraints([&](kit::ConstraintMaker& make) {
        make.width().equalTo(coverWapperView_->heightAnchor()).multipliedBy(1 / ratio);
    });
    view()->layoutIfNeeded();

    kit::setImageWithUrl(coverImageView_, coverUrl(), nullptr,
                         kit::whileAlive(this, [](IWJorvShowDetailViewController& s,
                                                  std::shared_ptr<const kit::Image> image,
                                                  std::optional<kit::Error> error) {
                             if (error) return;
                             s.bgCoverImageView_->setImage(image);
                             if (auto loading = s.loadingView()) {
                                 loading->remove();
                                 s.setLoadingView(nullptr);
                             }
                         }));

    intrLabel_->setText(show.show_intro);
    countLikeButton_->setTitle(countText(show.count_like));
    countCmntButton_->setTitle(countText(show.count_comments));
    std::optional<kit::Url> avatar;
    if (show.avatar_small) avatar = kit::Url::parse(show.avatar_small->text());
    kit::setImageWithUrl(createrAvatarImageView_, avatar, kit::Image::named(kAvatarPlaceholder));
    createrNicknameLabel_->setText(show.nick_name);
    createTimeLabel_->setText(show.create_time ? IW::stringFormatBy(*show.create_time, 0)
                                               : std::nullopt);

    // May wait for a signed address. No address (none signed, or no video) plays nothing.
    auto video = IWQiniuManager::sharedInstance().getVideoUrl(show.video);
    videoPlayer_->play(video, onPrimaryHost(show.bk_url));
    if (videoPlayer_->titleLabel) videoPlayer_->titleLabel->setText(show.show_intro);

    engine_->getJorvShowCmnt(kit::whileAlive(
        this, [](IWJorvShowDetailViewController& s, bool, std::optional<kit::Error>) {
            const auto& list = s.engine_->cmntList();
            s.cmntCountLabel_->setText(list ? countText(list->count_comments) : std::nullopt);
            s.bottomTableView_->reloadData();
        }));
    engine_->getJorvShowRecommend(
        kit::whileAlive(this, [](IWJorvShowDetailViewController& s, bool,
                                 std::optional<kit::Error>) { s.bottomTableView_->reloadData(); }));
    refreshUserAbout();
}

void IWJorvShowDetailViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setKeyboardDistanceFromTextField(kKeyboardDistance);
    keyboard.setEnableAutoToolbar(false);
    closeMenuAndCard();
    userInfoButton_->setSelected(false);
    userInfoCardView_->setHidden(true);
    if (engine_ && engine_->jorvShowDetail()) reloadComments(true);
}

void IWJorvShowDetailViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    cmntTextView_->resignFirstResponder();
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setKeyboardDistanceFromTextField(kDefaultKeyboardDistance);
    keyboard.setEnableAutoToolbar(true);
    videoPlayer_->stop();
}

void IWJorvShowDetailViewController::closeMenuAndCard() {
    navMoreButtonItem_->setTag(0);
    navMoreView_->setHidden(true);
}

void IWJorvShowDetailViewController::reloadComments(bool updateCountButton) {
    engine_->getJorvShowCmnt(kit::whileAlive(
        this,
        [updateCountButton](IWJorvShowDetailViewController& s, bool, std::optional<kit::Error>) {
            const auto& list = s.engine_->cmntList();
            auto count = list ? countText(list->count_comments) : std::nullopt;
            s.cmntCountLabel_->setText(count);
            if (updateCountButton) s.countCmntButton_->setTitle(count);
            s.bottomTableView_->reloadData();
        }));
}

void IWJorvShowDetailViewController::playerProgressChange() {
    if (auto player = videoPlayer_->player()) progerssView_->setProgress(player->progress());
}

void IWJorvShowDetailViewController::playerStateChange() {
    auto player = videoPlayer_->player();
    const bool playing = player && player->state() == IWPlayer::kStatePlaying;
    coverWapperView_->setHidden(playing);
}

void IWJorvShowDetailViewController::playBtnClick() {
    if (auto player = videoPlayer_->player()) player->resume();
}

void IWJorvShowDetailViewController::fullscreenBtnClick() {
    videoPlayer_->enterFullscreen();
}

void IWJorvShowDetailViewController::moreCmntBtnClick() {
    triggerSegue(kCommentListSegue);
}

void IWJorvShowDetailViewController::cmntBtnClick() {
    triggerSegue(kCommentListSegue);
}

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
    return topOutView_ ? topOutView_->frame().size.height : 0;
}

void IWJorvShowDetailViewController::setTopHeight(double height) {
    topOutView_->updateConstraints(
        [&](kit::ConstraintMaker& make) { make.height().equalTo(height); });
}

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
                const double target = std::max(srcHeight_ * 0.5, kMinTopHeight);
                const double delta = target - topHeight();
                setTopHeight(target);
                kit::View::animate(kReleaseAnimation, [&] {
                    root->layoutIfNeeded();
                    const double content = table->contentSize().height;
                    const double frameHeight = table->frame().size.height;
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
    if (!(d > 0 && panStartHeight_ - d > kMinTopHeight)) return;
    setTopHeight(panStartHeight_ - d);
    view()->layoutIfNeeded();
    auto& table = *bottomTableView_;
    const double content = table.contentSize().height;
    const double frameHeight = table.frame().size.height;
    if (content <= table.contentOffset().y + frameHeight)
        table.setContentOffset({0, content - frameHeight});
}

void IWJorvShowDetailViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (auto player = videoPlayer_->player()) player->stop();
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
