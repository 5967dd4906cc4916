/*
 * Builds a clip tile from a bare frame. The cover fills the rounded bounds, and the play icon sits
 * centred and hidden. A long press feeds longTapAction and a tap feeds tapAction; both reach the
 * delegate.
 */
#include "publishing/IWLookUpVideoMark.h"

#include "kit/base/WhileAlive.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/LongPressGestureRecognizer.h"

std::shared_ptr<IWLookUpVideoMark> IWLookUpVideoMark::create(kit::Rect frame) {
    auto mark = std::make_shared<IWLookUpVideoMark>(frame);
    mark->dataModel_ = std::make_shared<IWLookUpVideoMarkDataModel>();
    mark->layer().setCornerRadius(5);
    mark->setClipsToBounds(true);
    mark->videoPhoto_ = std::make_shared<kit::ImageView>(mark->bounds());
    mark->videoPhoto_->setContentMode(kit::ContentMode::scaleAspectFill);
    mark->addSubview(mark->videoPhoto_);
    mark->iconPlay_ = std::make_shared<kit::ImageView>(kit::Image::named("video_play"));
    mark->iconPlay_->setContentMode(kit::ContentMode::center);
    mark->iconPlay_->setHidden(true);
    mark->addSubview(mark->iconPlay_);
    // The gestures capture the tile weakly, so recognizers owned by the tile do not keep it alive.
    std::weak_ptr<IWLookUpVideoMark> weak = mark;
    mark->addGestureRecognizer(std::make_shared<kit::LongPressGestureRecognizer>(
        kit::whileAlive(weak, [](IWLookUpVideoMark& m, kit::GestureRecognizer& r) {
            // Only the began state acts, so one long press reaches the delegate once rather than
            // on every state change.
            if (r.state() == kit::GestureState::began) m.longTapAction();
        })));
    mark->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(kit::whileAlive(
        weak, [](IWLookUpVideoMark& m, kit::GestureRecognizer&) { m.tapAction(); })));
    mark->layoutSubviews();
    return mark;
}

void IWLookUpVideoMark::layoutSubviews() {
    kit::View::layoutSubviews();
    const kit::Rect b = bounds();
    videoPhoto_->setFrame(b);
    // A fixed 24 by 24 square centred on the bounds; a 60 by 60 tile puts it at (18, 18).
    iconPlay_->setFrame({{b.midX() - 12, b.midY() - 12}, {24, 24}});
}

void IWLookUpVideoMark::setIsHighlight(bool highlight) {
    isHighlight_ = highlight;
    layer().setBorderColor(highlight ? kit::Color::white() : kit::Color::clear());
    layer().setBorderWidth(highlight ? 1 : 0);
    iconPlay_->setHidden(!highlight);
}

void IWLookUpVideoMark::tapAction() {
    // The delegate hears the tap before the tile highlights itself; nothing here clears the
    // highlight of other tiles.
    if (auto d = delegate()) d->tapMark(*this);
    setIsHighlight(true);
}

void IWLookUpVideoMark::longTapAction() {
    if (auto d = delegate(); d && d->answersLongTapMark()) d->longTapMark(*this);
}
