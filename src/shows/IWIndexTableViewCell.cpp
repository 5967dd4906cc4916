/*
 * Builds the feed row in code. A clipping mask fills the row and holds the cover image. A band at
 * the bottom carries a dark gradient, a two-line title, three counts and the scenic area, each
 * after its icon, with a button over the scenic area. make lays everything out and then calls
 * awakeFromNib, which adds the gradient once the band exists. cellOnTableView moves the cover up
 * or down by parallaxOffset according to where the row sits in a given view, so the cover shifts
 * as the row scrolls.
 */
#include "shows/IWIndexTableViewCell.h"

#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"

IWIndexTableViewCell::IWIndexTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, "") {}

std::shared_ptr<IWIndexTableViewCell> IWIndexTableViewCell::make(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<IWIndexTableViewCell>();
    cell->setReuseIdentifier(reuseIdentifier);
    const double width = kit::Screen::main().bounds().size.width;
    cell->setFrame({0, 0, width, kRowHeight});
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    auto content = cell->contentView();

    // The mask clips the cover, so only the part inside the row shows while cellOnTableView moves
    // it.
    cell->coverMaskView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kRowHeight});
    cell->coverMaskView_->setClipsToBounds(true);
    content->addSubview(cell->coverMaskView_);
    cell->coverImageView_ = std::make_shared<kit::ImageView>();
    cell->coverImageView_->setFrame({0, 0, width, kCoverHeight});
    cell->coverMaskView_->addSubview(cell->coverImageView_);

    // The band sits against the row's bottom edge and spans its full width.
    cell->titleMaskView_ = std::make_shared<kit::View>(
        kit::Rect{0, kRowHeight - kTitleMaskHeight, width, kTitleMaskHeight});
    content->addSubview(cell->titleMaskView_);

    auto label = [&](kit::Rect frame, double size) {
        auto l = std::make_shared<kit::Label>();
        l->setFrame(frame);
        l->setFont(kit::Font::systemFont(size));
        l->setTextColor(kit::Color::white());
        cell->titleMaskView_->addSubview(l);
        return l;
    };
    cell->titleLabel_ = label({12, 8, width - 24, 40}, 15);
    cell->titleLabel_->setNumberOfLines(2);
    // Each count and the scenic area follow their mark (an eye, a heart, a speech bubble, a
    // pin), so the numbers say what they count.
    auto mark = [&](std::shared_ptr<const kit::Image> image, double x) {
        auto icon = std::make_shared<kit::ImageView>(std::move(image));
        icon->setFrame({x, 62, 12, 12});
        cell->titleMaskView_->addSubview(icon);
    };
    mark(kit::Image::named("index_count_view"), 12);
    cell->countViewLabel_ = label({28, 58, 56, 20}, 11);
    mark(kit::Image::named("index_count_like"), 88);
    cell->countLikeLabel_ = label({104, 58, 48, 20}, 11);
    mark(kit::Image::named("index_count_comment"), 156);
    cell->countCmntLabel_ = label({172, 58, 48, 20}, 11);
    mark(kit::Image::named("index_scenic"), width - 132);
    cell->scenicLabel_ = label({width - 116, 58, 104, 20}, 11);
    cell->scenicButton_ = std::make_shared<kit::Button>();
    // The button covers the scenic icon and its label: it runs from width-132 to width-12, where
    // the label also ends, and from y 52 to 84, around the 58 to 78 line.
    cell->scenicButton_->setFrame({width - 132, 52, 120, 32});
    cell->titleMaskView_->addSubview(cell->scenicButton_);

    // No nib builds this cell, so make calls awakeFromNib itself; this is what adds the gradient.
    cell->awakeFromNib();
    return cell;
}

void IWIndexTableViewCell::awakeFromNib() {
    kit::TableViewCell::awakeFromNib();
    // A cell not built by make has no band, so no gradient is added.
    if (!titleMaskView_) return;
    titleGradient_ = std::make_shared<kit::GradientLayer>();
    titleGradient_->setFrame(
        {0, 0, kit::Screen::main().bounds().size.width, titleMaskView_->frame().size.height});
    titleGradient_->setStartPoint({0, 0});
    titleGradient_->setEndPoint({0, 1});
    // With the points running from top to bottom, the band fades from clear at the title's top to
    // black at its foot.
    titleGradient_->setColors({kit::Color::black().withAlpha(0), kit::Color::black()});
    titleMaskView_->layer().addSublayer(titleGradient_);
}

float IWIndexTableViewCell::parallaxOffset(float coverExcess, float top, float height) {
    // Worked with an excess of 100 and a height of 800: a top of 0 gives 0, a top of 400 gives
    // -50, and a top of 800 gives -100. While the row's top stays inside the view, the offset
    // stays between -excess and 0.
    return coverExcess * ((height / 2 - top) / height) - coverExcess / 2;
}

void IWIndexTableViewCell::cellOnTableView(kit::TableView& tableView, kit::View& view) {
    if (!coverImageView_ || !coverMaskView_) return;
    // The row's frame, in table coordinates, is turned into the given view's coordinates, so top
    // is measured from that view's top.
    const kit::Rect inView = tableView.convertRectTo(frame(), &view);
    const auto height = static_cast<float>(view.frame().size.height);
    // A root view that has not been laid out yet has no height; dividing by it would put the
    // cover at an undefined place.
    if (!(height > 0)) return;
    // The excess is how much taller the cover is than its mask; parallaxOffset spreads it over the
    // view's height.
    const auto excess = static_cast<float>(coverImageView_->frame().size.height -
                                           coverMaskView_->frame().size.height);
    const float y = parallaxOffset(excess, static_cast<float>(inView.minY()), height);
    kit::Rect cover = coverImageView_->frame();
    cover.origin.y = y;
    coverImageView_->setFrame(cover);
}
