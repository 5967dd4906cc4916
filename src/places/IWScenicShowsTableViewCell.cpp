/*
 * Builds and fills the card for one show in a two-column waterfall. The nib definition creates the
 * card and all its subviews, with the comment rows hidden. setShow() fills text, images and up to
 * two comment rows, showing only the rows it fills. layoutSubviews() places everything for the
 * card's current width and reads that visibility to decide which comment rows take space.
 * cardHeight() and commentTextHeight() compute the heights layoutSubviews() draws with, so the
 * height the list asks for matches the card.
 */
#include "places/IWScenicShowsTableViewCell.h"

#include <algorithm>

#include "config/IWConfig.h"
#include "kit/base/Url.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/Font.h"
#include "kit/ui/Nib.h"
#include "kit/ui/TextMetrics.h"
#include "ui/DateIW.h"

namespace {

// Cover height over width. At width 148 the cover is 148 × 190 / 290 ≈ 97.0 tall.
constexpr double kCoverRatio = 190.0 / 290.0;
constexpr double kTextRows = 44;    // the title row and the area row under the cover
constexpr double kCommentGap = 15;  // around each comment's text
constexpr double kCommentsEnd = 5;  // below the last comment
constexpr double kAvatarSize = 16;
constexpr double kMargin = 6;

// An absent or empty key gives no URL, so the image view is given nullopt. Otherwise the key is
// appended as a path component to the media host, and no URL results if the host does not parse.
std::optional<kit::Url> mediaUrl(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    auto root = kit::Url::parse(IWConfig::primaryMediaHost());
    if (!root) return std::nullopt;
    return root->appendingPathComponent(*key);
}

// The address's text is parsed as a URL; no address gives no URL.
std::optional<kit::Url> addressUrl(const std::optional<kit::Address>& address) {
    if (!address) return std::nullopt;
    return kit::Url::parse(address->text());
}

// An absent count leaves the counter's title empty rather than showing 0.
std::string decimal(const std::optional<int64_t>& number) {
    return number ? std::to_string(*number) : std::string();
}

// A count over the cover, after its mark (an eye, a heart, a speech bubble).
std::shared_ptr<kit::Button> counter(std::shared_ptr<const kit::Image> mark) {
    auto button = std::make_shared<kit::Button>();
    button->setImage(std::move(mark));
    // Puts 3 points between the mark and the count.
    button->setTitleEdgeInsets({0, 3, 0, 0});
    button->titleLabel()->setFont(kit::Font::systemFont(10));
    button->setTitleColor(kit::Color::white());
    // The counter takes no touches of its own.
    button->setUserInteractionEnabled(false);
    return button;
}

std::shared_ptr<kit::ImageView> roundAvatar() {
    auto view = std::make_shared<kit::ImageView>();
    // A radius of half the 16-point size rounds the avatar into a circle.
    view->layer().setCornerRadius(kAvatarSize / 2);
    view->setClipsToBounds(true);
    view->setBackgroundColor(kit::Color::white(0.9));
    return view;
}

std::shared_ptr<kit::Label> commentLabel() {
    auto label = std::make_shared<kit::Label>();
    label->setFont(kit::Font::systemFont(IWScenicShowsTableViewCell::kCommentFontSize));
    label->setTextColor(kit::Color::white(0.4));
    label->setNumberOfLines(2);
    return label;
}

}  // namespace

IWScenicShowsTableViewCell::IWScenicShowsTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, kReuseIdentifier) {}

std::shared_ptr<IWScenicShowsTableViewCell> IWScenicShowsTableViewCell::make() {
    // Yields nullptr if the nib gives no views or its first view is not this card type, and
    // callers check for that.
    auto views = kit::Nib::instantiate(kNibName);
    auto cell =
        views.empty() ? nullptr : std::dynamic_pointer_cast<IWScenicShowsTableViewCell>(views[0]);
    return cell;
}

void IWScenicShowsTableViewCell::registerNib() {
    kit::Nib::define(
        kNibName, [](const kit::Nib::Owner&) -> std::vector<std::shared_ptr<kit::View>> {
            auto cell = std::make_shared<IWScenicShowsTableViewCell>();
            // A starting size only: 148 wide and about 141.0 tall. layoutSubviews() recomputes
            // every frame from the real bounds.
            cell->setFrame({0, 0, 148, 148 * kCoverRatio + kTextRows});
            cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
            cell->setBackgroundColor(kit::Color::white());
            cell->layer().setCornerRadius(3);
            cell->setClipsToBounds(true);
            auto content = cell->contentView();

            cell->coverImageView_ = std::make_shared<kit::ImageView>();
            cell->coverImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
            cell->coverImageView_->setClipsToBounds(true);
            cell->coverImageView_->setBackgroundColor(kit::Color::white(0.85));
            content->addSubview(cell->coverImageView_);
            cell->countViewButton_ = counter(kit::Image::named("index_count_view"));
            cell->countLikeButton_ = counter(kit::Image::named("index_count_like"));
            cell->countCmntButton_ = counter(kit::Image::named("index_count_comment"));
            // The three counters are added after the cover so they draw over it.
            for (const auto& b :
                 {cell->countViewButton_, cell->countLikeButton_, cell->countCmntButton_})
                content->addSubview(b);

            cell->titleLabel_ = std::make_shared<kit::Label>();
            cell->titleLabel_->setFont(kit::Font::systemFont(12));
            cell->titleLabel_->setTextColor(kit::Color::white(0.2));
            content->addSubview(cell->titleLabel_);
            cell->avatarImageView_ = roundAvatar();
            content->addSubview(cell->avatarImageView_);
            cell->scenicNameLabel_ = std::make_shared<kit::Label>();
            cell->scenicNameLabel_->setFont(kit::Font::systemFont(10));
            cell->scenicNameLabel_->setTextColor(kit::Color::fromRGB(0, 153, 224));
            content->addSubview(cell->scenicNameLabel_);
            cell->timeLabel_ = std::make_shared<kit::Label>();
            cell->timeLabel_->setFont(kit::Font::systemFont(10));
            cell->timeLabel_->setTextColor(kit::Color::white(0.6));
            cell->timeLabel_->setTextAlignment(kit::TextAlignment::right);
            content->addSubview(cell->timeLabel_);

            cell->cmnt1Avatar_ = roundAvatar();
            cell->cmnt1Label_ = commentLabel();
            cell->cmnt2Avatar_ = roundAvatar();
            cell->cmnt2Label_ = commentLabel();
            // Both comment rows start hidden; setShow() reveals those the show fills.
            for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{
                     cell->cmnt1Avatar_, cell->cmnt1Label_, cell->cmnt2Avatar_,
                     cell->cmnt2Label_}) {
                v->setHidden(true);
                content->addSubview(v);
            }
            return {cell};
        });
}

// The text is measured in the width minus the 33 points taken by the avatar and margins, then
// clamped to 12…25. At width 148 it is boxed in 115; a short line comes out at least 12 and a long
// one is capped at 25.
double IWScenicShowsTableViewCell::commentTextHeight(const std::string& comment, double width) {
    const kit::Size size = kit::TextMetrics::size(comment, kit::Font::systemFont(kCommentFontSize),
                                                  width - kCommentTextInset);
    return std::max(kCommentMinTextHeight, std::min(size.height, kCommentMaxTextHeight));
}

double IWScenicShowsTableViewCell::cardHeight(const IWRespJorvShowListDetail& show, double width) {
    // Cover plus text rows. At width 148 with no comments this is about 97.0 + 44 = 141.0.
    double height = width * kCoverRatio + kTextRows;
    if (!show.comment_list || show.comment_list->empty()) return height;
    // Each comment adds its boxed text height plus the 15-point gap. One 12-point comment at width
    // 148 gives 141.0 + 12 + 15 + 5 = 173.0.
    for (const auto& c : *show.comment_list)
        height += commentTextHeight(c.comment.value_or(""), width) + kCommentGap;
    return height + kCommentsEnd;
}

void IWScenicShowsTableViewCell::setShow(const IWRespJorvShowListDetail& show) {
    // Keeps its own copy of the show.
    show_ = show;
    kit::setImageWithUrl(coverImageView_, mediaUrl(show.video_cover_290x190));
    titleLabel_->setText(show.show_intro);
    scenicNameLabel_->setText(show.scenic_name);
    std::optional<std::string> age;
    // The age text is set only when the show has a create time; otherwise the label gets nullopt.
    if (show.create_time) age = IW::stringFormatBy(*show.create_time, 0);
    timeLabel_->setText(age);
    kit::setImageWithUrl(avatarImageView_, addressUrl(show.avatar_small));
    countViewButton_->setTitle(decimal(show.count_view));
    countLikeButton_->setTitle(decimal(show.count_like));
    countCmntButton_->setTitle(decimal(show.count_comments));

    // Shows without a comment list are treated as having none, so both rows end up hidden.
    const size_t comments = show.comment_list ? show.comment_list->size() : 0;
    const std::pair<std::shared_ptr<kit::ImageView>, std::shared_ptr<kit::Label>> rows[] = {
        {cmnt1Avatar_, cmnt1Label_}, {cmnt2Avatar_, cmnt2Label_}};
    for (size_t i = 0; i < 2; ++i) {
        // A reused card would otherwise still show the comments of the show it held before.
        const bool filled = i < comments;
        rows[i].first->setHidden(!filled);
        rows[i].second->setHidden(!filled);
        if (!filled) continue;
        const auto& c = (*show.comment_list)[i];
        kit::setImageWithUrl(rows[i].first, addressUrl(c.avatar_small));
        rows[i].second->setText(c.comment);
    }
    // Row visibility may have changed, and layoutSubviews() is what places the visible rows.
    setNeedsLayout();
}

void IWScenicShowsTableViewCell::layoutSubviews() {
    kit::TableViewCell::layoutSubviews();
    const double w = bounds().size.width;
    // The same cover height cardHeight() uses, so both agree on where the text rows start.
    const double coverHeight = w * kCoverRatio;
    coverImageView_->setFrame({0, 0, w, coverHeight});
    // The counters share the width inside the margins. At w = 148 each gets (148 − 12) / 3 ≈ 45.3.
    const double third = (w - 2 * kMargin) / 3;
    // The counters sit in a 20-point strip along the cover's bottom edge.
    countViewButton_->setFrame({kMargin, coverHeight - 20, third, 20});
    countLikeButton_->setFrame({kMargin + third, coverHeight - 20, third, 20});
    countCmntButton_->setFrame({kMargin + 2 * third, coverHeight - 20, third, 20});
    titleLabel_->setFrame({kMargin, coverHeight + 2, w - 2 * kMargin, 20});
    avatarImageView_->setFrame({kMargin, coverHeight + 24, kAvatarSize, kAvatarSize});
    scenicNameLabel_->setFrame({kMargin + kAvatarSize + 4, coverHeight + 22, w / 2, 20});
    // The time takes the right half, up to the margin, and is right-aligned.
    timeLabel_->setFrame({w / 2, coverHeight + 22, w / 2 - kMargin, 20});

    // Comment rows start where cardHeight() starts adding them, below the cover and the 44 points
    // of text rows.
    double top = coverHeight + kTextRows;
    const std::pair<std::shared_ptr<kit::ImageView>, std::shared_ptr<kit::Label>> rows[] = {
        {cmnt1Avatar_, cmnt1Label_}, {cmnt2Avatar_, cmnt2Label_}};
    for (const auto& [avatar, label] : rows) {
        // Hidden rows take no space, matching cardHeight(), which adds height only for comments
        // present.
        if (label->isHidden()) continue;
        // Recomputed from the label's own text with the same function as cardHeight(), so each
        // row's height is the one the list reserved.
        const double textHeight = commentTextHeight(label->text().value_or(""), w);
        // The avatar and text sit 7 points into the row, inside its 15-point gap.
        avatar->setFrame({kMargin, top + 7, kAvatarSize, kAvatarSize});
        label->setFrame({kMargin + kAvatarSize + 5, top + 7, w - kCommentTextInset, textHeight});
        top += textHeight + kCommentGap;
    }
}
