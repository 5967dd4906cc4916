/*
 * Builds and fills the detail panel for one travel stop. The nib builder lays out a screen-wide
 * panel with time and place labels, a multi-line description and a clipped picture row, and keeps
 * them in the panel's fields. setSingleDetail fills these from a stop, sizes the description to
 * its text up to kIntroMaxHeight and rebuilds the picture row beneath it. It then reports the
 * panel's new height through callbackHeight_ when one is set.
 */
#include "places/IWSingleVideoDetailView.h"

#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextMetrics.h"
#include "net/IWMediaUrl.h"

namespace {

constexpr double kSideMargin = 10;
constexpr double kTagHeight = 28;
constexpr double kIntroTop = 44;

}  // namespace

void IWSingleVideoDetailView::registerNib() {
    // Registered under kNibName, so instantiating that nib runs buildNib.
    kit::Nib::define(kNibName, &IWSingleVideoDetailView::buildNib);
}

// The nib: time and place side by side on top, the description under them, the picture row at
// the bottom. The panel is as wide as the screen.
std::vector<std::shared_ptr<kit::View>> IWSingleVideoDetailView::buildNib(const kit::Nib::Owner&) {
    const double w = kit::Screen::main().bounds().width();
    auto panel = std::make_shared<IWSingleVideoDetailView>();
    panel->setFrame({0, 0, w, w});
    panel->setBackgroundColor(kit::Color::white());

    // Example: a 375-point screen gives labels 172.5 wide, time at x 10 and place at x 192.5.
    const double half = (w - 3 * kSideMargin) / 2;
    auto time = std::make_shared<kit::Label>(kit::Rect{kSideMargin, 8, half, kTagHeight});
    time->setFont(kit::Font::systemFont(13));
    time->setTextColor(kit::Color::darkGray());
    panel->addSubview(time);
    auto place =
        std::make_shared<kit::Label>(kit::Rect{2 * kSideMargin + half, 8, half, kTagHeight});
    place->setFont(kit::Font::systemFont(13));
    place->setTextColor(kit::Color::darkGray());
    panel->addSubview(place);
    auto intro =
        std::make_shared<kit::Label>(kit::Rect{kSideMargin, kIntroTop, w - 2 * kSideMargin, 0});
    intro->setFont(kit::Font::systemFont(kIntroFontSize));
    intro->setTextColor(kit::Color::darkGray());
    intro->setNumberOfLines(0);
    panel->addSubview(intro);
    auto pictures = std::make_shared<kit::View>(kit::Rect{0, kIntroTop, w, kPictureRowHeight});
    pictures->setClipsToBounds(true);
    panel->addSubview(pictures);

    panel->videoTimeLabel_ = time;
    panel->videoLocationLabel_ = place;
    panel->introLabel_ = intro;
    panel->introImageBackView_ = pictures;
    return {panel};
}

void IWSingleVideoDetailView::awakeFromNib() {
    View::awakeFromNib();
    for (const auto& label : {videoTimeLabel(), videoLocationLabel()}) {
        // Each of the two labels that exists gets a one-point grey border.
        if (!label) continue;
        label->layer().setBorderColor(kit::Color::lightGray());
        label->layer().setBorderWidth(1);
        label->setClipsToBounds(true);
    }
}

void IWSingleVideoDetailView::setSingleDetail(const IWRespTravelsDetailListDetail& stop) {
    if (auto time = videoTimeLabel()) {
        // The day alone: the server's time is a date, a space and a clock time.
        std::string text;
        if (stop.travel_time) {
            // The added space lets find always succeed, so a value with no space is kept whole;
            // from "a b" the label reads two spaces, "a", then a space.
            std::string filled = *stop.travel_time + " ";
            text = "  " + filled.substr(0, filled.find(' ')) + " ";
        }
        time->setText(text);
    }
    if (auto place = videoLocationLabel()) {
        // Uses the same two leading spaces as the time; a stop without a name leaves the label
        // empty.
        place->setText(stop.scenic_name ? "  " + *stop.scenic_name : std::string());
    }
    double introHeight = 0;
    if (auto intro = introLabel()) {
        const std::string text = stop.travel_intro.value_or("");
        kit::Rect f = intro->frame();
        // Measured at the label's width with its own font, then capped at kIntroMaxHeight.
        introHeight = std::min(
            kIntroMaxHeight,
            kit::TextMetrics::size(text, kit::Font::systemFont(kIntroFontSize), f.width()).height);
        intro->setFrame({f.origin.x, f.origin.y, f.width(), introHeight});
        intro->setText(text);
    }
    const auto& images = stop.img_list;
    const bool hasPictures = images && !images->empty();
    if (auto area = introImageBackView()) {
        // Pictures of a stop shown before all go, not only the first.
        while (!area->subviews().empty())
            area->subviews().front()->removeFromSuperview();
        kit::Rect f = area->frame();
        // The row moves up or down to sit directly under the description's new height.
        area->setFrame({f.origin.x, kIntroTop + introHeight, f.width(), kPictureRowHeight});
        const double w = kit::Screen::main().bounds().width();
        // Three pictures fit the screen's width with 10-point gaps: on 375 points each is about
        // 111.7 wide, at x 10, 131.7 and 253.3; any further ones fall outside and are clipped.
        const double side = (w - 40) / 3;
        for (size_t i = 0; images && i < images->size(); ++i) {
            const auto& key = (*images)[i];
            // A non-string entry is skipped, but its index still advances, leaving an empty slot.
            if (!key.is_string()) continue;
            auto d = static_cast<double>(i);
            auto picture = std::make_shared<kit::ImageView>(
                kit::Rect{10 * (d + 1) + d * side, 5, side, kPictureHeight});
            picture->setContentMode(kit::ContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            area->addSubview(picture);
            kit::setImageWithUrl(picture, IWPrimaryMediaUrl(key.get<std::string>()),
                                 kit::Image::named("video_placeholdImage"));
        }
    }
    // The picture row counts whenever the list has an entry, string or not.
    if (callbackHeight_) callbackHeight_(introHeight + 44 + (hasPictures ? kPictureRowHeight : 0));
}
