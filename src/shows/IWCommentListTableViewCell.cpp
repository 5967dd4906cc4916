/*
 * Builds and lays out one comment row. make creates the views, adding the quoted-reply views only
 * for the reply identifier, and hangs the separator line under the lowest text. setData fills the
 * views from a shared model and sets the collapse state and the gaps. sizeThatFits repeats the
 * same height arithmetic for the table, so the two must change together. Taps go to the delegate,
 * and the useful button edits the shared model's count directly. applyWidth places the fixed-frame
 * views and text widths whenever the width changes.
 */
#include "shows/IWCommentListTableViewCell.h"

#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/Font.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextMetrics.h"
#include "ui/DateIW.h"
#include "ui/ViewGeometry.h"

namespace {

// The text column starts right of the avatar: 12 inset, plus 36 width, plus an 8 gap.
constexpr double kTextLeft = 56;
// The comment text starts 6 points below the time label, which ends at 32 + 16 = 48.
constexpr double kTextTop = 54;
constexpr double kShowAllGap = 4;
constexpr double kShowAllHeight = 22;
constexpr double kLineHeight = 0.5;

const kit::Font kTextFont = kit::Font::systemFont(14);

// A line limit of 0 measures the whole text; collapsed text is capped at kCollapsedLines. Missing
// or empty text takes no height.
double textHeight(const std::optional<std::string>& text, double width, bool expanded) {
    if (!text || text->empty()) return 0;
    return kit::TextMetrics::size(*text, kTextFont, width,
                                  expanded ? 0 : IWCommentListTableViewCell::kCollapsedLines)
        .height;
}

std::optional<std::string> quoted(const IWCommentListDetailModel& m) {
    // The result always has a value; missing parts become empty strings. Its prefix must equal the
    // reply name button's title at 786 so the button covers the name exactly.
    return "//" + m.reply_nick_name.value_or("") + "：" + m.reply_comment.value_or("");
}

}  // namespace

IWCommentListTableViewCell::IWCommentListTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, "") {}

std::shared_ptr<kit::Button> IWCommentListTableViewCell::addButton(
    const char* title, void (IWCommentListTableViewCell::*action)()) {
    auto b = std::make_shared<kit::Button>();
    if (title) b->setTitle(title);
    b->titleLabel()->setFont(kit::Font::systemFont(12));
    // The member action is called on the cell itself.
    b->addAction(kit::ControlEvent::touchUpInside,
                 kit::whileAlive(this, [action](IWCommentListTableViewCell& self, kit::Control&) {
                     (self.*action)();
                 }));
    contentView()->addSubview(b);
    return b;
}

std::shared_ptr<kit::Label> IWCommentListTableViewCell::addLabel(double size) {
    auto l = std::make_shared<kit::Label>();
    l->setFont(kit::Font::systemFont(size));
    contentView()->addSubview(l);
    return l;
}

std::shared_ptr<IWCommentListTableViewCell> IWCommentListTableViewCell::make(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<IWCommentListTableViewCell>();
    cell->setReuseIdentifier(reuseIdentifier);
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    const double width = kit::Screen::main().bounds().size.width;
    // The frame starts at the screen width and a height of 64 until the table sizes the row.
    cell->setFrame({0, 0, width, 64});
    cell->buildCommentViews();
    std::shared_ptr<kit::View> above = cell->cmntLabel_;
    // In reply cells the separator hangs under the quoted reply instead of the comment.
    if (reuseIdentifier == kReplyIdentifier) above = cell->buildReplyViews();
    cell->lineView_ = std::make_shared<kit::View>();
    cell->lineView_->setBackgroundColor(kit::Color::lightGray());
    cell->contentView()->addSubview(cell->lineView_);
    // setData later rewrites this top constraint to match the visible text and the show-all
    // buttons.
    cell->lineView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(above->bottomAnchor()).offset(kGapCollapsed);
        make.left().equalTo(kTextLeft);
        make.height().equalTo(kLineHeight);
    });
    // Widths are applied before awakeFromNib, so the first layout already has the text widths.
    cell->applyWidth(width);
    cell->awakeFromNib();
    return cell;
}

void IWCommentListTableViewCell::buildCommentViews() {
    cmntAvatarImageView_ = std::make_shared<kit::ImageView>();
    contentView()->addSubview(cmntAvatarImageView_);
    cmntNicknameLabel_ = addLabel(14);
    cmntTimeLabel_ = addLabel(11);
    replyButton_ = addButton("回复", &IWCommentListTableViewCell::replyBtnClick);
    usefulButton_ = addButton(nullptr, &IWCommentListTableViewCell::useFulBtnClick);
    usefulButton_->setImage(kit::Image::named("cmnt_useful"));
    usefulButton_->setImage(kit::Image::named("cmnt_useful_selected"), kit::ControlState::selected);
    countUsefullLabel_ = addLabel(11);

    cmntLabel_ = addLabel(14);
    // Rows start collapsed; setData lifts the limit when the model is expanded.
    cmntLabel_->setNumberOfLines(kCollapsedLines);
    cmntLabel_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(kTextTop);
        make.left().equalTo(kTextLeft);
    });
    cmntShowAllButton_ = addButton("全文", &IWCommentListTableViewCell::showAllCmntBtnClick);
    cmntShowAllButton_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(cmntLabel_->bottomAnchor()).offset(kShowAllGap);
        make.left().equalTo(kTextLeft);
        make.size().equalTo(kit::Size{48, kShowAllHeight});
    });
}

std::shared_ptr<kit::View> IWCommentListTableViewCell::buildReplyViews() {
    replyLabel_ = addLabel(14);
    replyLabel_->setTextColor(kit::Color::gray());
    replyLabel_->setNumberOfLines(kCollapsedLines);
    replyLabel_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(cmntLabel_->bottomAnchor()).offset(kGapCollapsed);
        make.left().equalTo(kTextLeft);
    });
    // The quoted name is the reply label's own first words; the button lies exactly over them,
    // in the label's font, as a tap target that draws no second copy of the name.
    replyNicknameButton_ = addButton(nullptr, &IWCommentListTableViewCell::replyBtnClick);
    replyNicknameButton_->titleLabel()->setFont(kTextFont);
    // A clear title keeps the button invisible while it still sizes itself to the name.
    replyNicknameButton_->setTitleColor(kit::Color::clear());
    replyNicknameButton_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(replyLabel_->topAnchor());
        make.left().equalTo(kTextLeft);
    });
    replyShowAllButton_ = addButton("全文", &IWCommentListTableViewCell::showAllReplyBtnClick);
    replyShowAllButton_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(replyLabel_->bottomAnchor()).offset(kShowAllGap);
        make.left().equalTo(kTextLeft);
        make.size().equalTo(kit::Size{48, kShowAllHeight});
    });
    return replyLabel_;
}

double IWCommentListTableViewCell::textWidth() const {
    // For example, a 375-point row gives 375 - 56 - 12 = 307 points of text.
    return frame().size.width - kTextLeft - 12;
}

void IWCommentListTableViewCell::applyWidth(double width) {
    // Constraint changes ask for another layout pass; only a new width needs them.
    if (width == appliedWidth_) return;
    appliedWidth_ = width;
    const double textW = width - kTextLeft - 12;
    cmntAvatarImageView_->setFrame({12, 12, 36, 36});
    // The nickname leaves 140 points on the right for the reply, useful and count controls.
    cmntNicknameLabel_->setFrame({kTextLeft, 12, width - kTextLeft - 140, 18});
    cmntTimeLabel_->setFrame({kTextLeft, 32, 160, 16});
    // At a width of 375 the reply, useful and count controls start at 247, 291 and 323; the count
    // ends 12 points from the edge.
    replyButton_->setFrame({width - 128, 12, 40, 24});
    usefulButton_->setFrame({width - 84, 12, 28, 24});
    countUsefullLabel_->setFrame({width - 52, 14, 40, 20});
    // Plain cells have no reply label, so it is skipped.
    for (const auto& l : {cmntLabel_, replyLabel_}) {
        if (!l) continue;
        l->setPreferredMaxLayoutWidth(textW);
        l->updateConstraints([&](kit::ConstraintMaker& make) { make.width().equalTo(textW); });
    }
    lineView_->updateConstraints(
        [&](kit::ConstraintMaker& make) { make.width().equalTo(width - kTextLeft); });
}

bool IWCommentListTableViewCell::needsShowAll(const std::string& text, const kit::Font& font,
                                              double width) {
    const double height = kit::TextMetrics::size(text, font, width, kCollapsedLines).height;
    // The button is needed once the capped text reaches the full height of kCollapsedLines lines,
    // including text that fits exactly.
    return !(height < kCollapsedLines * font.lineHeight());
}

void IWCommentListTableViewCell::setData(std::shared_ptr<IWCommentListDetailModel> data,
                                         bool markedUseful) {
    data_ = std::move(data);
    if (!data_) return;
    const auto& m = *data_;
    std::optional<kit::Url> avatar;
    if (m.avatar_small) avatar = kit::Url::parse(m.avatar_small->text());
    kit::setImageWithUrl(cmntAvatarImageView_, avatar, kit::Image::named(kAvatarPlaceholder));
    cmntNicknameLabel_->setText(m.nick_name);
    cmntTimeLabel_->setText(m.create_time ? IW::stringFormatBy(*m.create_time, 2) : std::nullopt);

    countUsefullLabel_->setText(std::to_string(m.count_useful.value_or(0)));
    // Tag 0 resets the first-vote memory on each fill, so a row sends at most one vote per
    // filling.
    countUsefullLabel_->setTag(0);
    usefulButton_->setSelected(markedUseful);
    // The reply button carries the shared model for the delegate to read.
    IW::setExUserInfo(*replyButton_, std::any(data_));

    const double width = textWidth();
    cmntLabel_->setText(m.comment);
    // 0 lines lets an expanded comment show in full.
    cmntLabel_->setNumberOfLines(m.showAllCmnt ? 0 : kCollapsedLines);
    const bool cmntShowAll =
        !m.showAllCmnt && needsShowAll(m.comment.value_or(""), kTextFont, width);
    cmntShowAllButton_->setHidden(!cmntShowAll);
    const double cmntGap = cmntShowAll ? kGapExpandable : kGapCollapsed;

    // The reply part shows only when the model has a reply_id and the cell has reply views; plain
    // cells ignore reply data.
    if (m.reply_id && replyLabel_) {
        replyLabel_->updateConstraints([&](kit::ConstraintMaker& make) {
            make.top().equalTo(cmntLabel_->bottomAnchor()).offset(cmntGap);
        });
        const auto text = quoted(m);
        replyLabel_->setText(text);
        replyLabel_->setNumberOfLines(m.showAllReply ? 0 : kCollapsedLines);
        const bool replyShowAll = !m.showAllReply && needsShowAll(*text, kTextFont, width);
        replyShowAllButton_->setHidden(!replyShowAll);
        lineView_->updateConstraints([&](kit::ConstraintMaker& make) {
            make.top()
                .equalTo(replyLabel_->bottomAnchor())
                .offset(replyShowAll ? kGapExpandable : kGapCollapsed);
        });
        // The title equals the label's prefix, so the button's width matches the name's width.
        replyNicknameButton_->setTitle("//" + m.reply_nick_name.value_or("") + "：");
    } else {
        lineView_->updateConstraints([&](kit::ConstraintMaker& make) {
            make.top().equalTo(cmntLabel_->bottomAnchor()).offset(cmntGap);
        });
    }
    // The constraint changes take effect on the next layout pass.
    setNeedsLayout();
}

kit::Size IWCommentListTableViewCell::sizeThatFits(kit::Size size) const {
    const double width = size.width - kTextLeft - 12;
    double bottom = kTextTop;
    // With no data, the height is 54 + 0.5 = 54.5.
    if (!data_) return {size.width, bottom + kLineHeight};
    const auto& m = *data_;
    // Heights use the width being asked about, not the current frame.
    bottom += textHeight(m.comment, width, m.showAllCmnt);
    const bool cmntShowAll =
        !m.showAllCmnt && needsShowAll(m.comment.value_or(""), kTextFont, width);
    bottom += cmntShowAll ? kGapExpandable : kGapCollapsed;
    if (m.reply_id && replyLabel_) {
        const auto text = quoted(m);
        bottom += textHeight(text, width, m.showAllReply);
        const bool replyShowAll = !m.showAllReply && needsShowAll(*text, kTextFont, width);
        bottom += replyShowAll ? kGapExpandable : kGapCollapsed;
    }
    return {size.width, bottom + kLineHeight};
}

void IWCommentListTableViewCell::layoutSubviews() {
    // The width is applied before the base layout so constraints see the current width.
    applyWidth(frame().size.width);
    kit::TableViewCell::layoutSubviews();
}

void IWCommentListTableViewCell::replyBtnClick() {
    if (auto d = delegate()) d->replyBtnClick(*this, *replyButton_);
}

void IWCommentListTableViewCell::showAllCmntBtnClick() {
    if (auto d = delegate()) d->showAllCmntBtnClick(*this, *cmntShowAllButton_);
}

void IWCommentListTableViewCell::showAllReplyBtnClick() {
    // Plain cells have no reply show-all button, so nothing is sent.
    if (auto d = delegate(); d && replyShowAllButton_)
        d->showAllReplyBtnClick(*this, *replyShowAllButton_);
}

void IWCommentListTableViewCell::useFulBtnClick() {
    if (!data_) return;
    // The toggle and the count change at once, before any answer; unselecting lowers the count by
    // one.
    const bool selected = !usefulButton_->isSelected();
    usefulButton_->setSelected(selected);
    // The shared model's count changes, so a later fill of this row shows the new number.
    data_->count_useful = data_->count_useful.value_or(0) + (selected ? 1 : -1);
    countUsefullLabel_->setText(std::to_string(*data_->count_useful));
    // Without a cmnt_id the delegate is not told, though the button and count have already
    // changed.
    if (!data_->cmnt_id) return;
    // Only the first selection after a fill counts as a vote. Select, unselect and select again:
    // the second select sends none.
    const bool firstVote = selected && countUsefullLabel_->tag() == 0;
    if (firstVote) countUsefullLabel_->setTag(1);
    if (auto d = delegate()) d->usefulBtnClick(*this, selected, firstVote);
}
