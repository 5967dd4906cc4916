/*
 * Builds one time-line row: setupUI lays out a numbered disc, the time and place labels and a
 * vertical line image in the content view, and setDetail fills the two text labels from a stop;
 * the number itself is set by whoever shows the cell.
 */
#include "places/IWTimeLineCell.h"

#include "kit/image/Image.h"

std::shared_ptr<IWTimeLineCell> IWTimeLineCell::create() {
    auto cell = std::make_shared<IWTimeLineCell>();
    cell->setupUI();
    return cell;
}

IWTimeLineCell::IWTimeLineCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, kReuseIdentifier) {}

// The right-hand labels span from x 70 to the cell frame's width at the moment this runs.
void IWTimeLineCell::setupUI() {
    const double w = frame().width();
    auto content = contentView();
    noLabel_ = std::make_shared<kit::Label>(kit::Rect{30, 3, 30, 30});
    noLabel_->setBackgroundColor(kit::Color::fromRGB(40, 180, 112));
    noLabel_->setTextColor(kit::Color::white());
    noLabel_->setTextAlignment(kit::TextAlignment::center);
    // A 30-point square with corner radius 15 and clipping draws as a circle.
    noLabel_->layer().setCornerRadius(15);
    noLabel_->setClipsToBounds(true);
    content->addSubview(noLabel_);

    timeLabel_ = std::make_shared<kit::Label>(kit::Rect{70, 3, w - 70, 30});
    timeLabel_->setFont(kit::Font::systemFont(15));
    timeLabel_->setTextColor(kit::Color::darkGray());
    content->addSubview(timeLabel_);

    placeLabel_ = std::make_shared<kit::Label>(kit::Rect{70, 50, w - 70, 30});
    placeLabel_->setTextColor(kit::Color::darkGray());
    content->addSubview(placeLabel_);

    // Centred under the number: its right edge less 15, less half the line's width.
    lineImageView_ =
        std::make_shared<kit::ImageView>(kit::Rect{noLabel_->frame().maxX() - 15 - 1.5, 36, 3, 64});
    lineImageView_->setImage(kit::Image::named("tr_line"));
    content->addSubview(lineImageView_);
}

void IWTimeLineCell::setDetail(const IWRespTravelsDetailListDetail& stop) {
    // A present time gets a trailing space; an absent one clears the label.
    timeLabel_->setText(stop.travel_time ? *stop.travel_time + " " : "");
    placeLabel_->setText(stop.scenic_name.value_or(""));
}
