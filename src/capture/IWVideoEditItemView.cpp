/*
 * Builds and styles one clip tile. buildNib lays out the cover, a play marker and a delete button
 * by hand, with the marker and the button hidden at first. setSelected recolours the cover's
 * border and shows the marker, and setEditing starts or stops a wobble and shows the delete
 * button. Debug descriptions print the tag as the clip id.
 */
#include "capture/IWVideoEditItemView.h"

#include <limits>

#include "kit/image/Image.h"
#include "ui/LayerBorder.h"

namespace {

const kit::Color kSelectedBorder = kit::Color::fromRGB(0, 153, 224, 1);

}  // namespace

std::vector<std::shared_ptr<kit::View>> IWVideoEditItemView::buildNib(
    const std::shared_ptr<void>&) {
    auto tile = std::make_shared<IWVideoEditItemView>(kit::Rect{{0, 0}, {kWidth, kHeight}});
    tile->coverImageView_ = std::make_shared<kit::ImageView>(kit::Rect{{6, 11}, {38, 58}});
    tile->coverImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    tile->coverImageView_->setClipsToBounds(true);
    tile->coverImageView_->layer().setBorderWidth(1);
    IW::setBorderColorFromUIColor(tile->coverImageView_->layer(), kit::Color::white());
    tile->addSubview(tile->coverImageView_);
    // A marker only: taps on it belong to the tile.
    tile->playButton_ = std::make_shared<kit::Button>(kit::Rect{{13, 28}, {24, 24}});
    tile->playButton_->setImage(kit::Image::named("vd_play"));
    tile->playButton_->setUserInteractionEnabled(false);
    tile->playButton_->setHidden(true);
    tile->addSubview(tile->playButton_);
    tile->delButton_ = std::make_shared<kit::Button>(kit::Rect{{30, 0}, {20, 20}});
    tile->delButton_->setImage(kit::Image::named("vd_delete"));
    tile->delButton_->setHidden(true);
    tile->addSubview(tile->delButton_);
    return {tile};
}

void IWVideoEditItemView::describeDetails(std::vector<std::string>& out) const {
    out.push_back("clip=" + std::to_string(tag()));
    // The selected tile reads "selected play" when it is also marked to play.
    if (selected_) out.push_back(play_ ? "selected play" : "selected");
    if (editing_) out.push_back("editing");
    kit::View::describeDetails(out);
}

void IWVideoEditItemView::setSelected(bool selected) {
    selected_ = selected;
    if (coverImageView_)
        IW::setBorderColorFromUIColor(coverImageView_->layer(),
                                      selected ? kSelectedBorder : kit::Color::white());
    if (playButton_) playButton_->setHidden(!selected);
}

void IWVideoEditItemView::setEditing(bool editing) {
    editing_ = editing;
    // Editing drives the shaking; the two differ only while setShake is called on its own, as a
    // drag does.
    setShake(editing);
    if (delButton_) delButton_->setHidden(!editing);
}

void IWVideoEditItemView::setShake(bool shake) {
    shake_ = shake;
    if (!shake) {
        layer().removeAnimation(kShakeAnimationKey);
        return;
    }
    // The wobble swings about the z axis by kShakeAngle either way, around whatever transform the
    // layer has at this moment.
    const auto current = layer().transform();
    kit::Animation wobble;
    wobble.keyPath = "transform";
    wobble.fromValue = current.rotated(-kShakeAngle, 0, 0, 1);
    wobble.toValue = current.rotated(kShakeAngle, 0, 0, 1);
    wobble.duration = kShakeDuration;
    // autoreverses makes each cycle swing there and back, 2 x 0.13 = 0.26 s in all.
    wobble.autoreverses = true;
    // Runs until removed: the largest finite repeat count there is.
    wobble.repeatCount = std::numeric_limits<float>::max();
    // The animation is kept after completion and is taken off only by setShake(false).
    wobble.removedOnCompletion = false;
    layer().addAnimation(std::move(wobble), kShakeAnimationKey);
}
