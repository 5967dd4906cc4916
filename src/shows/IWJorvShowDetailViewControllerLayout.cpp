// The scene of the show detail screen as the storyboard lays it out: views, outlets and the
// actions wired to them.
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "ui/TextViewPlaceholder.h"

namespace {

// Makes a system-font label of the given size and line count at frame and adds it to parent;
// callers keep the result as an outlet or set its text once.
std::shared_ptr<kit::Label> addLabel(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                     double size, int lines = 1) {
    auto label = std::make_shared<kit::Label>(frame);
    label->setFont(kit::Font::systemFont(size));
    label->setNumberOfLines(lines);
    parent->addSubview(label);
    return label;
}

}  // namespace

// Returns the screen as a shared pointer of its own type for calls that keep it; this needs the
// screen to be owned by a shared pointer already.
std::shared_ptr<IWJorvShowDetailViewController> IWJorvShowDetailViewController::self() {
    return std::static_pointer_cast<IWJorvShowDetailViewController>(shared_from_this());
}

// Makes a button at frame, titled only when title is not null, whose tap runs a member action
// without arguments only while the screen exists, and adds it to parent.
std::shared_ptr<kit::Button> IWJorvShowDetailViewController::actionButton(
    const std::shared_ptr<kit::View>& parent, kit::Rect frame, const char* title,
    void (IWJorvShowDetailViewController::*action)()) {
    auto button = std::make_shared<kit::Button>(frame);
    if (title) button->setTitle(title);
    button->addAction(kit::ControlEvent::touchUpInside,
                      kit::whileAlive(this, [action](IWJorvShowDetailViewController& me,
                                                     kit::Control&) { (me.*action)(); }));
    parent->addSubview(button);
    return button;
}

// Like actionButton, but the action receives the tapped button; the cast holds because the action
// is only added to the button made here.
std::shared_ptr<kit::Button> IWJorvShowDetailViewController::senderButton(
    const std::shared_ptr<kit::View>& parent, kit::Rect frame, const char* title,
    void (IWJorvShowDetailViewController::*action)(kit::Button&)) {
    auto button = std::make_shared<kit::Button>(frame);
    if (title) button->setTitle(title);
    button->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(this, [action](IWJorvShowDetailViewController& me, kit::Control& sender) {
            (me.*action)(static_cast<kit::Button&>(sender));
        }));
    parent->addSubview(button);
    return button;
}

// Builds the screen in code in a set order. The top area comes first, since the table's top is
// pinned to it. The table comes next, since buildInfoHeader makes the header its table header. The
// card and menu go last, so they lie above the rest. The pan gesture drives mainViewPan, and the
// final layout pass applies every constraint at once.
void IWJorvShowDetailViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    const kit::Rect screen = kit::Screen::main().bounds();
    root->setFrame(screen);
    root->setBackgroundColor(kit::Color::white());
    const double width = screen.size.width;

    buildTopArea(width);
    // The starting frame runs from the top area's bottom down to the input bar; the constraints
    // below keep those edges as the top area's height changes.
    bottomTableView_ = std::make_shared<kit::TableView>(
        kit::Rect{0, topHeight(), width, screen.size.height - kInputBarHeight - topHeight()});
    bottomTableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    root->addSubview(bottomTableView_);
    bottomTableView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(topOutView_->bottomAnchor());
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.bottom().equalTo(root->bottomAnchor()).offset(-kInputBarHeight);
    });
    buildInfoHeader(width);
    buildSectionViews(width);
    buildInputBar(width, screen.size.height);
    buildCardAndMenu(width);

    panGesture_ = std::make_shared<kit::PanGestureRecognizer>(
        kit::whileAlive(this, &IWJorvShowDetailViewController::mainViewPan));
    root->addGestureRecognizer(panGesture_);
    root->layoutIfNeeded();
}

void IWJorvShowDetailViewController::buildTopArea(double width) {
    auto root = view();
    // The top area's height is the width times the engine's default aspect ratio; for example a
    // ratio of 0.75 on a width of 320 gives 240.
    const double height = width * IWJorvShowDetailEngine::kDefaultAspectRatio;
    topOutView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, height});
    topOutView_->setBackgroundColor(kit::Color::black());
    // Clipping keeps the video and cover inside the top area when its height shrinks.
    topOutView_->setClipsToBounds(true);
    root->addSubview(topOutView_);
    topOutView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(0);
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.height().equalTo(height);
    });

    // The player fills the top area, and the cover wrapper added after it lies over it.
    videoPlayer_ = IWPlayerInterface::create({0, 0, width, height});
    topOutView_->addSubview(videoPlayer_);
    videoPlayer_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(topOutView_); });

    coverWapperView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, height});
    coverWapperView_->setBackgroundColor(kit::Color::black());
    coverWapperView_->setClipsToBounds(true);
    topOutView_->addSubview(coverWapperView_);
    coverWapperView_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(topOutView_); });
    bgCoverImageView_ = std::make_shared<kit::ImageView>();
    bgCoverImageView_->setFrame({0, 0, width, height});
    bgCoverImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    // The background copy fills the whole wrapper, cropped, at half opacity over black; the cover
    // in front of it is fitted whole.
    bgCoverImageView_->setAlpha(0.5);
    coverWapperView_->addSubview(bgCoverImageView_);
    bgCoverImageView_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(coverWapperView_); });
    coverImageView_ = std::make_shared<kit::ImageView>();
    coverImageView_->setFrame({0, 0, width, height});
    coverImageView_->setContentMode(kit::ContentMode::scaleAspectFit);
    coverWapperView_->addSubview(coverImageView_);
    coverImageView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(coverWapperView_->topAnchor());
        make.bottom().equalTo(coverWapperView_->bottomAnchor());
        make.centerX().equalTo(coverWapperView_->centerXAnchor());
        // The cover's width is the wrapper's height divided by the default ratio, so it keeps that
        // shape at any height and stays centred; for example ratio 0.75 and height 240 give width
        // 320.
        make.width()
            .equalTo(coverWapperView_->heightAnchor())
            .multipliedBy(1 / IWJorvShowDetailEngine::kDefaultAspectRatio);
    });
    // The play button is 60 by 60 and centred on the cover; the starting frame works out the same
    // centre by hand.
    playButton_ = actionButton(coverWapperView_, {width / 2 - 30, height / 2 - 30, 60, 60}, nullptr,
                               &IWJorvShowDetailViewController::playBtnClick);
    playButton_->setImage(kit::Image::named(kPlayImage));
    playButton_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.center().equalTo(coverWapperView_);
        make.size().equalTo(kit::Size{60, 60});
    });

    progerssView_ = IWJorvShowDetailProgressView::create({0, height - 3, width, 3});
    topOutView_->addSubview(progerssView_);
    progerssView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.bottom().equalTo(topOutView_->bottomAnchor());
        make.height().equalTo(3);
    });
    // The fullscreen button is 40 by 40, inset 4 from the top area's bottom right corner.
    fullscreenButton_ = actionButton(topOutView_, {width - 44, height - 44, 40, 40}, "全屏",
                                     &IWJorvShowDetailViewController::fullscreenBtnClick);
    fullscreenButton_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.right().equalTo(topOutView_->rightAnchor()).offset(-4);
        make.bottom().equalTo(topOutView_->bottomAnchor()).offset(-4);
        make.size().equalTo(kit::Size{40, 40});
    });
}

void IWJorvShowDetailViewController::buildInfoHeader(double width) {
    // The header is 150 high and places its parts by frames only; at the end it becomes the
    // table's header, which needs bottomTableView_ to be built already.
    infoHeaderView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, 150});
    createrAvatarImageView_ = std::make_shared<kit::ImageView>();
    createrAvatarImageView_->setFrame({12, 10, 36, 36});
    infoHeaderView_->addSubview(createrAvatarImageView_);
    // The untitled avatar button has the same frame as the avatar image, so a tap on the picture
    // toggles the card.
    userInfoButton_ = senderButton(infoHeaderView_, {12, 10, 36, 36}, nullptr,
                                   &IWJorvShowDetailViewController::userAvatarBtnClick);
    createrNicknameLabel_ = addLabel(infoHeaderView_, {56, 10, width - 68, 18}, 14);
    createTimeLabel_ = addLabel(infoHeaderView_, {56, 30, width - 68, 16}, 11);
    createTimeLabel_->setTextColor(kit::Color::gray());
    intrLabel_ = addLabel(infoHeaderView_, {12, 54, width - 24, 40}, 14, 2);

    // One like control: a heart that shows whether the show is liked and, beside it, the like
    // count; it is also the like-count outlet, so the count a tap changes is the one shown.
    // The comment count carries a speech bubble, so it does not read as a collect count.
    const double y = 104;
    // The five buttons split the width, less 12 on each side, into equal slots, and x moves on one
    // slot before each button after the first; for example a width of 375 gives slots of 70.2.
    const double slot = (width - 24) / 5;
    double x = 12;
    likeButton_ = senderButton(infoHeaderView_, {x, y, slot, 30}, nullptr,
                               &IWJorvShowDetailViewController::likeBtnClick);
    likeButton_->setImage(kit::Image::named(kLikeImage));
    likeButton_->setImage(kit::Image::named(kLikedImage), kit::ControlState::selected);
    likeButton_->setTitleEdgeInsets({0, 4, 0, 0});
    countLikeButton_ = likeButton_;
    countCmntButton_ = actionButton(infoHeaderView_, {x += slot, y, slot, 30}, nullptr,
                                    &IWJorvShowDetailViewController::cmntBtnClick);
    countCmntButton_->setImage(kit::Image::named(kCommentCountImage));
    countCmntButton_->setTitleEdgeInsets({0, 4, 0, 0});
    collectButton_ = senderButton(infoHeaderView_, {x += slot, y, slot, 30}, "收藏",
                                  &IWJorvShowDetailViewController::collectBtnClick);
    collectButton_->setTitle("已收藏", kit::ControlState::selected);
    shareButton_ = actionButton(infoHeaderView_, {x += slot, y, slot, 30}, "分享",
                                &IWJorvShowDetailViewController::shareBtnClick);
    footerButton_ = actionButton(infoHeaderView_, {x += slot, y, slot, 30}, "足迹",
                                 &IWJorvShowDetailViewController::footerBtnClick);
    // All five buttons get the same 14-point font and dark gray titles.
    for (const auto& button :
         {likeButton_, countCmntButton_, collectButton_, shareButton_, footerButton_}) {
        button->titleLabel()->setFont(kit::Font::systemFont(14));
        button->setTitleColor(kit::Color::darkGray());
    }
    bottomTableView_->setTableHeaderView(infoHeaderView_);
}

void IWJorvShowDetailViewController::buildSectionViews(double width) {
    // Both section headers use kHeaderHeight and the same light gray; the comment count label sits
    // beside the fixed caption and is filled elsewhere.
    cmntTableHeaderView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kHeaderHeight});
    cmntTableHeaderView_->setBackgroundColor(kit::Color::white(0.96));
    addLabel(cmntTableHeaderView_, {12, 4, 40, 17}, 13)->setText("评论");
    cmntCountLabel_ = addLabel(cmntTableHeaderView_, {52, 4, 100, 17}, 13);

    cmntTabelFooterView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kFooterHeight});
    // The footer is a single full-width button that calls moreCmntBtnClick.
    moreCmntButton_ =
        actionButton(cmntTabelFooterView_, {0, 0, width, kFooterHeight}, "查看全部评论",
                     &IWJorvShowDetailViewController::moreCmntBtnClick);

    recommendTableHeaderView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kHeaderHeight});
    recommendTableHeaderView_->setBackgroundColor(kit::Color::white(0.96));
    addLabel(recommendTableHeaderView_, {12, 4, 120, 17}, 13)->setText("相关推荐");
}

void IWJorvShowDetailViewController::buildInputBar(double width, double height) {
    // The starting frame puts the bar at the screen's bottom edge; the constraints below decide
    // where it finally sits.
    auto bar =
        std::make_shared<kit::View>(kit::Rect{0, height - kInputBarHeight, width, kInputBarHeight});
    bar->setBackgroundColor(kit::Color::white(0.96));
    view()->addSubview(bar);
    // Pinned to the view's bottom: under a navigation bar the view is shorter than the screen.
    bar->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.height().equalTo(kInputBarHeight);
        make.bottom().equalTo(view()->bottomAnchor());
    });
    // The text view is 10 in from the left and the send button ends 10 from the right, with 6
    // between them; both sit 7 below the bar's top and 7 above its bottom.
    cmntTextView_ =
        std::make_shared<kit::TextView>(kit::Rect{10, 7, width - 80, kInputBarHeight - 14});
    cmntTextView_->setFont(kit::Font::systemFont(14));
    // An empty box beside "发送" does not say what it is for; the comment list's words do.
    IW::setPlaceholder(*cmntTextView_, std::string(kInputPlaceholder));
    bar->addSubview(cmntTextView_);
    sendButton_ = actionButton(bar, {width - 64, 7, 54, kInputBarHeight - 14}, "发送",
                               &IWJorvShowDetailViewController::cmntSendBtnClick);
}

void IWJorvShowDetailViewController::buildCardAndMenu(double width) {
    auto root = view();
    // Both float below the navigation bar, which lies over the top of the screen.
    const double barBottom =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    // The card is inset 20 on each side, 16 below the bar, and hidden until the avatar button
    // shows it.
    userInfoCardView_ = std::make_shared<kit::View>(kit::Rect{20, barBottom + 16, width - 40, 150});
    userInfoCardView_->setBackgroundColor(kit::Color::white());
    userInfoCardView_->setHidden(true);
    root->addSubview(userInfoCardView_);
    const double w = width - 40;
    cardNicknameLabel_ = addLabel(userInfoCardView_, {16, 12, w - 32, 20}, 15);
    cardLocLabel_ = addLabel(userInfoCardView_, {16, 36, w - 32, 16}, 12);
    // The three counts split the card's inner width into thirds, and each caption has the same x
    // as its count; for example a width of 375 gives w 335 and thirds of 101.
    const double third = (w - 32) / 3;
    cardCountVideoLabel_ = addLabel(userInfoCardView_, {16, 62, third, 18}, 13);
    cardCountFansLabel_ = addLabel(userInfoCardView_, {16 + third, 62, third, 18}, 13);
    cardCountAttentionLabel_ = addLabel(userInfoCardView_, {16 + 2 * third, 62, third, 18}, 13);
    // Each count has its caption under it; bare numbers side by side say nothing.
    const char* captions[] = {"视频", "粉丝", "关注"};
    for (int i = 0; i < 3; ++i) {
        auto caption = addLabel(userInfoCardView_, {16 + i * third, 80, third, 14}, 11);
        caption->setText(captions[i]);
        caption->setTextColor(kit::Color::gray());
    }
    // The follow button shows its selected title while followed; refreshUserAbout and
    // toggleRelation set that state.
    userAttentionButton_ = senderButton(userInfoCardView_, {16, 96, w - 32, 36}, "关注",
                                        &IWJorvShowDetailViewController::userAttentionBtnClick);
    userAttentionButton_->setTitle("已关注", kit::ControlState::selected);

    // The more menu hangs right under the bar, 10 from the right edge, holding only the report
    // button; it starts hidden and the bar item toggles it.
    navMoreView_ = std::make_shared<kit::View>(kit::Rect{width - 130, barBottom, 120, 44});
    navMoreView_->setBackgroundColor(kit::Color::white());
    navMoreView_->setHidden(true);
    root->addSubview(navMoreView_);
    reportButton_ = actionButton(navMoreView_, {0, 0, 120, 44}, "举报",
                                 &IWJorvShowDetailViewController::reportBtnClick);

    navMoreButtonItem_ = std::make_shared<kit::BarButtonItem>();
    navMoreButtonItem_->setTitle("更多");
    // The bar item's action flips the menu only while the screen exists.
    navMoreButtonItem_->setAction(
        kit::whileAlive(this, &IWJorvShowDetailViewController::navMoreBtnClick));
    navigationItem().setRightBarButtonItem(navMoreButtonItem_);
}
