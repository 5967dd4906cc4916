/*
 * Builds and runs the share panel. buildNib makes the view tree the nib returns: a dimmed
 * full-screen panel with a white card pinned to its bottom, one button per kTargets entry side by
 * side, and a cancel button along the card's foot. A caller stores the payload through shareUrl. A
 * target button then calls share, which asks for the location and hands over to post, which gives
 * the payload to the share SDK. The SDK's answer closes the panel through cancel and then reaches
 * the completion, while sharing_ and closing_ let at most one share through per panel.
 */
#include "shows/IWUMengShare.h"

#include "config/IWConfig.h"
#include "device/IWLocationManager.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Utf16.h"
#include "kit/ui/Window.h"
#include "ui/ImageDrawing.h"

namespace {

// Fixed card height: the card's frame, its height constraint and the cancel button's position all
// derive from it.
constexpr double kCardHeight = 168;

constexpr double kTargetIconSide = 48;

// One share target: the title under its button, the panel method its tap calls, and a function
// that loads its icon.
struct TargetButton {
    const char* title;
    void (IWUMengShare::*action)();
    std::shared_ptr<const kit::Image> (*image)();  // the network's mark, above the title
};

// The order here is the buttons' order from left to right and their order in buttons_.
const TargetButton kTargets[] = {
    {"微信好友", &IWUMengShare::shareWXBtnClick, [] { return kit::Image::named("share_wechat"); }},
    {"微信朋友圈", &IWUMengShare::shareWXPenyouBtnClick,
     [] { return kit::Image::named("share_moments"); }},
    {"新浪微博", &IWUMengShare::shareWeiboBtnClick,
     [] { return kit::Image::named("share_weibo"); }},
    {"QQ空间", &IWUMengShare::shareQQZoneBtnClick, [] { return kit::Image::named("share_qzone"); }},
    {"QQ", &IWUMengShare::shareQQBtnClick, [] { return kit::Image::named("share_qq"); }},
};

}  // namespace

std::vector<std::shared_ptr<kit::View>> IWUMengShare::buildNib(const kit::Nib::Owner&) {
    const kit::Rect screen = kit::Screen::main().bounds();
    auto panel = std::make_shared<IWUMengShare>(screen);
    // Black at 40% alpha over the whole screen dims what lies beneath the card.
    panel->setBackgroundColor(kit::Color::black().withAlpha(0.4));

    // The frame places the card at the bottom before layout runs; the constraints keep it there
    // when the panel is resized.
    auto card = std::make_shared<kit::View>(
        kit::Rect{0, screen.size.height - kCardHeight, screen.size.width, kCardHeight});
    card->setBackgroundColor(kit::Color::white());
    panel->addSubview(card);
    card->makeConstraints([&](kit::ConstraintMaker& make) {
        make.leading().equalTo(panel->leftAnchor());
        make.trailing().equalTo(panel->rightAnchor());
        make.bottom().equalTo(panel->bottomAnchor());
        make.height().equalTo(kCardHeight);
    });
    panel->shareCardView_ = card;

    // The button actions get the panel only through this weak pointer, so buttons the panel owns
    // through its card do not keep it alive.
    std::weak_ptr<IWUMengShare> weak = panel;
    // Equal slots across the width: on a screen 375 wide each of the five buttons is 75 wide, and
    // its 48-wide icon starts at (75 - 48) / 2 = 13.5.
    const double slot = screen.size.width / std::size(kTargets);
    double x = 0;
    for (const auto& target : kTargets) {
        auto button = std::make_shared<kit::Button>(kit::Rect{x, 16, slot, 88});
        button->setTitle(target.title);
        button->setTitleColor(kit::Color::black());
        button->titleLabel()->setFont(kit::Font::systemFont(12));
        // The title sits at the bottom, raised 10 by the inset, which leaves the top of the button
        // for the icon at y 8.
        button->setContentVerticalAlignment(kit::ContentVerticalAlignment::bottom);
        button->setContentEdgeInsets({0, 0, 10, 0});
        auto icon = std::make_shared<kit::ImageView>(target.image());
        icon->setFrame({(slot - kTargetIconSide) / 2, 8, kTargetIconSide, kTargetIconSide});
        button->addSubview(icon);
        // Each lambda captures its own target's member pointer, so every button calls its own
        // share method on the panel.
        button->addAction(
            kit::ControlEvent::touchUpInside,
            kit::whileAlive(weak, [action = target.action](IWUMengShare& self, kit::Control&) {
                (self.*action)();
            }));
        card->addSubview(button);
        panel->buttons_.push_back(button);
        x += slot;
    }
    // Cancel spans the card's width in its last 52 of height; it is stored after the five target
    // buttons.
    auto close =
        std::make_shared<kit::Button>(kit::Rect{0, kCardHeight - 52, screen.size.width, 52});
    close->setTitle("取消");
    close->setTitleColor(kit::Color::black());
    close->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(weak, [](IWUMengShare& self, kit::Control&) { self.cancel(); }));
    card->addSubview(close);
    panel->buttons_.push_back(close);
    return {panel};
}

std::shared_ptr<IWUMengShare> IWUMengShare::fromNib() {
    auto views = kit::Nib::instantiate(kNibName);
    // A last view of another type also yields nullptr through the cast.
    return views.empty() ? nullptr : std::dynamic_pointer_cast<IWUMengShare>(views.back());
}

std::string IWUMengShare::shareTitle(const std::string& description) {
    // Counts UTF-16 units: a 12-unit description yields its first 10, and a 10-unit one comes back
    // unchanged.
    if (kit::utf16Length(description) <= kTitleMaxUnits) return description;
    return kit::utf16Prefix(description, kTitleMaxUnits);
}

std::optional<kit::Url> IWUMengShare::showLink(int64_t showId) {
    // Plain concatenation with the decimal identifier, so showId 42 ends the link with show_id=42;
    // nullopt when the result does not parse.
    return kit::Url::parse(IWConfig::apiRoot() + kShowLinkPath + std::to_string(showId));
}

void IWUMengShare::keep(std::optional<kit::Url> url,
                        const std::shared_ptr<kit::ViewController>& controller, std::string title,
                        std::shared_ptr<const kit::Image> icon, std::string content) {
    shareUrl_ = std::move(url);
    // Only a weak reference is kept, so the panel never keeps the presenting screen alive.
    controller_ = controller;
    shareTile_ = std::move(title);
    shareIcon_ = std::move(icon);
    shareCnt_ = std::move(content);
}

void IWUMengShare::shareUrl(std::optional<kit::Url> url,
                            const std::shared_ptr<kit::ViewController>& controller,
                            std::string title, std::shared_ptr<const kit::Image> icon,
                            std::string content) {
    keep(std::move(url), controller, std::move(title), std::move(icon), std::move(content));
    auto windows = kit::Application::shared().windows();
    // With no window the values are still kept, but the panel stays off screen.
    if (windows.empty()) return;
    auto window = windows.back();
    auto self = shared_from_this();
    window->addSubview(self);
    // Pinned to the window's edges and laid out at once, so the card has its final frame before
    // cancel animates it.
    makeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(window); });
    window->layoutIfNeeded();
}

void IWUMengShare::shareUrl(std::optional<kit::Url> url,
                            const std::shared_ptr<kit::ViewController>& controller,
                            std::string title, std::shared_ptr<const kit::Image> icon,
                            std::string content, Completion completion) {
    // This overload adds nothing to a window; the completion it stores is the one post calls after
    // the SDK answers.
    keep(std::move(url), controller, std::move(title), std::move(icon), std::move(content));
    umCompletion_ = std::move(completion);
}

void IWUMengShare::share(const std::string& target) {
    // One share per panel: another tap while the first is under way, or while the card slides
    // away, would post again and answer the caller a second time.
    if (sharing_ || closing_) return;
    sharing_ = true;
    // The callback holds the panel strongly, so the panel lives until the location answers.
    auto self = std::static_pointer_cast<IWUMengShare>(shared_from_this());
    // A failed fix still answers, with the last known one (or none); it is shared as it is.
    IWLocationManager::sharedInstance()->getCurrentLoaction([self, target](
                                                                std::optional<kit::Location>
                                                                    location,
                                                                std::optional<kit::Error>) {
        std::optional<kit::ShareLocation> at;
        if (location)
            at = kit::ShareLocation{location->coordinate.latitude, location->coordinate.longitude};
        self->post(target, at);
    });
}

void IWUMengShare::post(const std::string& target, std::optional<kit::ShareLocation> location) {
    auto& data = kit::ShareData::shared();
    // Without a URL the link is an empty string.
    const std::string link = shareUrl_ ? shareUrl_->absoluteString() : std::string();
    const std::string title = kTitleFormatPrefix + shareTile_;
    std::optional<std::string> text;
    // QQ, Qzone and both WeChat targets take link and title in the target's own entry and the
    // content as text; Weibo gets the link appended to its text and the title set on the shared
    // data; any other target posts with no text.
    if (target == kit::ShareTarget::qq || target == kit::ShareTarget::qzone ||
        target == kit::ShareTarget::wechatSession || target == kit::ShareTarget::wechatTimeline) {
        text = shareCnt_;
        data.entry(target) = {link, title};
    } else if (target == kit::ShareTarget::sina) {
        text = shareCnt_ + " " + link;
        data.setTitle(title);
    }
    std::shared_ptr<const kit::Image> thumbnail;
    // The icon is scaled and cropped to a 300 by 300 square; without an icon no thumbnail is sent.
    if (shareIcon_)
        thumbnail =
            IW::imageByScalingAndCroppingForSize(*shareIcon_, {kThumbnailSide, kThumbnailSide});
    auto self = std::static_pointer_cast<IWUMengShare>(shared_from_this());
    data.post({target}, std::move(text), std::move(thumbnail), location, false, controller_,
              [self](const kit::ShareResponse& response) {
                  self->cancel();
                  if (self->umCompletion_) self->umCompletion_(response);
              });
}

void IWUMengShare::cancel() {
    // Set first, so share() turns away every later tap.
    closing_ = true;
    auto card = shareCardView_;
    auto self = shared_from_this();
    // The card keeps its height and its bottom is offset by that height; with no card the
    // animation still runs and the panel is still removed.
    if (card) {
        const double height = card->frame().size.height;
        card->remakeConstraints([&](kit::ConstraintMaker& make) {
            make.leading().equalTo(self->leftAnchor());
            make.trailing().equalTo(self->rightAnchor());
            make.bottom().equalTo(self->bottomAnchor()).offset(-height);
            make.height().equalTo(height);
        });
    }
    // The completion holds the panel, so it stays alive through the 1.3 s slide and leaves its
    // superview only at the end.
    View::animate(
        kCloseDuration, [&] { self->layoutIfNeeded(); },
        [self](bool) { self->removeFromSuperview(); });
}
