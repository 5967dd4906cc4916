/*
 * Builds three smaller panels of the show detail screen at fixed frames: the comment input bar,
 * the uploader card and the more menu. Each create adds its buttons through
 * IW::detailActionButton, so taps reach the screen's send as actions. The card and the menu start
 * hidden at the given top, and showing them is left to the caller. Only the card has data to fill,
 * through show, which can run again whenever the profile or follow state changes.
 */
#include "shows/IWJorvShowDetailPanels.h"

#include "kit/graphics/Color.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "shows/IWJorvShowDetailViewParts.h"
#include "ui/NumberIW.h"
#include "ui/TextViewPlaceholder.h"

std::shared_ptr<IWJorvShowDetailInputBar> IWJorvShowDetailInputBar::create(
    double width, const IWJorvShowDetailActionSink& send) {
    auto bar = std::make_shared<IWJorvShowDetailInputBar>();
    bar->setBackgroundColor(kit::Color::white(0.96));
    // The text spans from x 10 to width - 70, and the send button from width - 64 to width - 10.
    // That leaves 6 points between them and 10 at each edge.
    bar->cmntTextView_ =
        std::make_shared<kit::TextView>(kit::Rect{10, 7, width - 80, kHeight - 14});
    bar->cmntTextView_->setAccessibilityIdentifier("commentInput");
    bar->cmntTextView_->setFont(kit::Font::systemFont(14));
    // An empty box beside "发送" does not say what it is for; the comment list's words do.
    IW::setPlaceholder(*bar->cmntTextView_, std::string(kPlaceholder));
    bar->addSubview(bar->cmntTextView_);
    IW::detailActionButton(bar, IWJorvShowDetailAction::send, "send", "发送", send)
        ->setFrame({width - 64, 7, 54, kHeight - 14});
    return bar;
}

std::shared_ptr<IWJorvShowDetailUploaderCard> IWJorvShowDetailUploaderCard::create(
    double width, double top, const IWJorvShowDetailActionSink& send) {
    auto card = std::make_shared<IWJorvShowDetailUploaderCard>();
    card->setAccessibilityIdentifier("card");
    // The card is inset 20 points on each side, so w below is the card's own width.
    card->setFrame({20, top, width - 40, 150});
    card->setBackgroundColor(kit::Color::white());
    card->setHidden(true);
    const double w = width - 40;
    card->cardNicknameLabel_ = IW::detailLabel(card, {16, 12, w - 32, 20}, 15);
    card->cardNicknameLabel_->setAccessibilityIdentifier("cardNickname");
    card->cardLocLabel_ = IW::detailLabel(card, {16, 36, w - 32, 16}, 12);
    // The three counts split the inner width (w less 16 on each side) into equal columns; with w
    // of 335, each column is 101 wide.
    const double third = (w - 32) / 3;
    card->cardCountVideoLabel_ = IW::detailLabel(card, {16, 62, third, 18}, 13);
    card->cardCountFansLabel_ = IW::detailLabel(card, {16 + third, 62, third, 18}, 13);
    card->cardCountAttentionLabel_ = IW::detailLabel(card, {16 + 2 * third, 62, third, 18}, 13);
    // Each count has its caption under it; bare numbers side by side say nothing.
    const char* captions[] = {"视频", "粉丝", "关注"};
    for (int i = 0; i < 3; ++i) {
        auto caption = IW::detailLabel(card, {16 + i * third, 80, third, 14}, 11);
        caption->setText(captions[i]);
        caption->setTextColor(kit::Color::gray());
    }
    auto follow =
        IW::detailActionButton(card, IWJorvShowDetailAction::follow, "follow", "关注", send);
    follow->setFrame({16, 96, w - 32, 36});
    // The selected state carries the "已关注" title, so show only has to set selected to switch the
    // button's text.
    follow->setTitle("已关注", kit::ControlState::selected);
    card->followButton_ = follow;
    return card;
}

// With nullptr every label is given no text, while followed is still applied to the button.
void IWJorvShowDetailUploaderCard::show(const IWRespUserInfo* info, bool followed) {
    cardNicknameLabel_->setText(info ? info->nick_name : std::nullopt);
    cardLocLabel_->setText(info ? info->city : std::nullopt);
    cardCountVideoLabel_->setText(info ? IW::decimalText(info->count_shows) : std::nullopt);
    cardCountFansLabel_->setText(info ? IW::decimalText(info->count_fans) : std::nullopt);
    cardCountAttentionLabel_->setText(info ? IW::decimalText(info->count_attention) : std::nullopt);
    followButton_->setSelected(followed);
}

std::shared_ptr<IWJorvShowDetailMoreMenu> IWJorvShowDetailMoreMenu::create(
    double width, double top, const IWJorvShowDetailActionSink& send) {
    auto menu = std::make_shared<IWJorvShowDetailMoreMenu>();
    menu->setAccessibilityIdentifier("moreMenu");
    // The 120-point menu ends 10 points from the right edge: width - 130 + 120 = width - 10.
    menu->setFrame({width - 130, top, 120, 44});
    menu->setBackgroundColor(kit::Color::white());
    menu->setHidden(true);
    IW::detailActionButton(menu, IWJorvShowDetailAction::report, "report", "举报", send)
        ->setFrame({0, 0, 120, 44});
    return menu;
}
