/*
 * Builds the screen shown after a publish, all in code: a heading, the cover thumbnail, the share
 * title, the show's link, a close button, and the share panel along the bottom edge. loadView
 * creates the views, and viewDidLoad, which runs after it and dereferences them, fills them from
 * showId_, intro_ and shareImg_ and wires up the close button and the share panel. Closing
 * dismisses the whole navigation stack around this screen.
 */
#include "publishing/IWJorvShowPubShareViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/share/ShareData.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "ui/Toast.h"

namespace {

// Height of the share panel's strip at the bottom of the screen.
constexpr double kCardHeight = 168;

}  // namespace

void IWJorvShowPubShareViewController::loadView() {
    // The layout follows the screen's bounds: widths come from w and the rows sit at fixed y
    // offsets.
    const kit::Rect screen = kit::Screen::main().bounds();
    const double w = screen.size.width;
    const double h = screen.size.height;
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());

    auto done = std::make_shared<kit::Label>(kit::Rect{{20, 80}, {w - 40, 30}});
    done->setText(std::string("发布成功"));
    done->setFont(kit::Font::boldSystemFont(20));
    done->setTextAlignment(kit::TextAlignment::center);
    root->addSubview(done);
    // Centred: on a 375-point-wide screen, x is 375 / 2 - 70 = 117.5.
    thumbnailView_ = std::make_shared<kit::ImageView>(kit::Rect{{w / 2 - 70, 124}, {140, 140}});
    thumbnailView_->setContentMode(kit::ContentMode::scaleAspectFill);
    thumbnailView_->setClipsToBounds(true);
    thumbnailView_->layer().setCornerRadius(6);
    root->addSubview(thumbnailView_);
    titleLabel_ = std::make_shared<kit::Label>(kit::Rect{{20, 276}, {w - 40, 24}});
    titleLabel_->setFont(kit::Font::systemFont(16));
    titleLabel_->setTextAlignment(kit::TextAlignment::center);
    root->addSubview(titleLabel_);
    linkLabel_ = std::make_shared<kit::Label>(kit::Rect{{20, 304}, {w - 40, 40}});
    linkLabel_->setFont(kit::Font::systemFont(11));
    linkLabel_->setTextColor(kit::Color::white(0.4));
    linkLabel_->setTextAlignment(kit::TextAlignment::center);
    linkLabel_->setNumberOfLines(2);
    root->addSubview(linkLabel_);
    closeButton_ = std::make_shared<kit::Button>(kit::Rect{{w / 2 - 60, 356}, {120, 40}});
    closeButton_->setTitle(std::string("完成"));
    closeButton_->setTitleColor(kit::Color::white());
    closeButton_->setBackgroundColor(kit::Color::fromRGB(0, 153, 224, 1));
    closeButton_->layer().setCornerRadius(6);
    root->addSubview(closeButton_);

    // The panel sits in the lower part of this screen rather than over the whole window.
    share_ = IWUMengShare::fromNib();
    // The panel may fail to load; the screen still works, and viewDidLoad then skips sharing.
    if (share_) {
        // On a 667-point-high screen, the panel starts at y = 667 - 168 = 499.
        share_->setFrame({{0, h - kCardHeight}, {w, kCardHeight}});
        share_->setBackgroundColor(kit::Color::clear());
        root->addSubview(share_);
        share_->layoutIfNeeded();
    }
    setView(root);
}

void IWJorvShowPubShareViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    setTitle(std::string("分享"));
    navigationItem().setHidesBackButton(true);
    // Without a link, the label stays empty and the share panel gets no link either.
    auto link = IWUMengShare::showLink(showId_);
    const std::string title = IWUMengShare::shareTitle(intro_);
    thumbnailView_->setImage(shareImg_);
    titleLabel_->setText(title);
    linkLabel_->setText(link ? link->absoluteString() : std::string());

    // whileAlive keeps the action from reaching this controller after it is gone.
    closeButton_->addAction(kit::ControlEvent::touchUpInside,
                            kit::whileAlive(this, [](IWJorvShowPubShareViewController& s,
                                                     kit::Control&) { s.closeBtnClick(); }));
    if (!share_) return;
    share_->shareUrl(
        link, shared_from_this(), title, shareImg_, intro_,
        kit::whileAlive(this, [](IWJorvShowPubShareViewController& s,
                                 const kit::ShareResponse& response) {
            // Only a successful share shows the toast; a cancelled or failed share says nothing.
            if (response.outcome != kit::ShareOutcome::success) return;
            IW::showToast(s.view(), kSharedText, {kSharedHudHideDelay, std::nullopt, std::nullopt});
        }));
}

// When there is no navigation controller, the controller dismisses itself.
void IWJorvShowPubShareViewController::closeBtnClick() {
    // The recording navigation goes, and with it the whole capture road.
    if (auto nav = navigationController())
        nav->dismiss(true);
    else
        dismiss(true);
}
