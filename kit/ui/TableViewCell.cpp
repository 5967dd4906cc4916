/*
 * Implements a table row view: a content view that fills the cell, plus text, detail and image
 * views that are made lazily inside it, each creation asking for a new layout pass. layoutSubviews
 * puts the image at the left margin, centered vertically, then splits the remaining width between
 * the two labels according to the style. Selection and highlight are plain flags, which the
 * description reports along with the reuse identifier.
 */
#include "kit/ui/TableViewCell.h"

#include <algorithm>

namespace kit {

namespace {
// Gap before the first item, between the image and the labels, and at the right edge.
constexpr double kMargin = 15;
}

// Defaults to a 320 x 44 frame; the content view takes the cell's bounds now but is attached only
// by contentView().
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(bounds())) {
    setBackgroundColor(Color::white());
}

TableViewCell::TableViewCell(Rect frame, std::string reuseIdentifier)
    : View(frame),
      style_(TableViewCellStyle::defaultStyle),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(bounds())) {
    setBackgroundColor(Color::white());
}

std::shared_ptr<View> TableViewCell::contentView() {
    // Attached once a shared pointer holds the cell: a view takes subviews only then.
    if (!contentView_->superview() && !weak_from_this().expired()) insertSubview(contentView_, 0);
    return contentView_;
}

void TableViewCell::describeDetails(std::vector<std::string>& out) const {
    // An empty identifier is left out of the description.
    if (!reuseIdentifier_.empty()) out.push_back("reuse=" + describeQuoted(reuseIdentifier_));
    if (selected_) out.push_back("selected");
    if (highlighted_) out.push_back("highlighted");
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        // Going through contentView() attaches the content view first when a shared pointer holds
        // the cell.
        contentView()->addSubview(textLabel_);
        // Until the next layout pass the new view keeps the frame it was made with.
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // The default style makes no detail label and returns nullptr on every call.
    if (style_ == TableViewCellStyle::defaultStyle) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        contentView()->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    highlighted_ = highlighted;
}

void TableViewCell::prepareForReuse() {
    // Selection is kept as it was; only the highlight is reset.
    highlighted_ = false;
}

void TableViewCell::layoutSubviews() {
    // Resized before the base layout so the content view's subviews lay out against the current
    // size.
    contentView()->setFrame(bounds());
    View::layoutSubviews();
    Rect content = contentView_->bounds();
    double x = kMargin;
    if (imageView_) {
        Size s = imageView_->sizeThatFits(content.size);
        // Centered vertically: 44 high content with a 24 high image gives y = 10.
        imageView_->setFrame({x, (content.height() - s.height) / 2, s.width, s.height});
        x += s.width + kMargin;
    }
    // Clamped at 0 for narrow cells; 320 wide with a 24 wide image gives x = 54 and width = 320 -
    // 54 - 15 = 251.
    double width = std::max(0.0, content.width() - x - kMargin);
    double h = content.height();
    if (textLabel_ && detailTextLabel_) {
        switch (style_) {
            case TableViewCellStyle::subtitle:
                textLabel_->setFrame({x, 0, width, h / 2});
                detailTextLabel_->setFrame({x, h / 2, width, h / 2});
                break;
            case TableViewCellStyle::value2:
                // Detail takes a third: with 251 points, 83.67 for the detail and 167.33 for the
                // text.
                detailTextLabel_->setFrame({x, 0, width / 3, h});
                textLabel_->setFrame({x + width / 3, 0, width * 2 / 3, h});
                break;
            default:
                // value1 halves the width; the default style has no detail label, so it never
                // reaches here.
                textLabel_->setFrame({x, 0, width / 2, h});
                detailTextLabel_->setFrame({x + width / 2, 0, width / 2, h});
                break;
        }
    } else if (textLabel_) {
        // A lone label fills the whole width and height, whatever the style.
        textLabel_->setFrame({x, 0, width, h});
    } else if (detailTextLabel_) {
        detailTextLabel_->setFrame({x, 0, width, h});
    }
}

}  // namespace kit
