/*
 * Builds the counters bar from one table of slots: create makes a button per slot in equal widths
 * across the inset width, then gives the like and comment buttons their images, and the setters
 * find the buttons again by the slot identifiers.
 */
#include "shows/IWJorvShowDetailActionBar.h"

#include <iterator>

#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/ui/Font.h"
#include "shows/IWJorvShowDetailViewParts.h"

namespace {

// One button per entry, in this order from the left; selectedTitle, when given, is the text shown
// while the button is selected.
struct Slot {
    IWJorvShowDetailAction action;
    const char* identifier;
    const char* title;  // nullptr: a count set later
    const char* selectedTitle;
};

constexpr Slot kSlots[] = {
    {IWJorvShowDetailAction::like, "like", nullptr, nullptr},
    {IWJorvShowDetailAction::comments, "comments", nullptr, nullptr},
    {IWJorvShowDetailAction::collect, "collect", "收藏", "已收藏"},
    {IWJorvShowDetailAction::share, "share", "分享", nullptr},
    {IWJorvShowDetailAction::footprint, "footprint", "足迹", nullptr},
};

}  // namespace

std::shared_ptr<IWJorvShowDetailActionBar> IWJorvShowDetailActionBar::create(
    double width, IWJorvShowDetailActionSink send) {
    auto bar = std::make_shared<IWJorvShowDetailActionBar>();
    bar->setFrame({0, 0, width, kHeight});
    // The slots share the width left after both insets: a width of 375 gives (375 - 24) / 5 = 70.2
    // points per slot, with the first one at x 12.
    const double slot = (width - 2 * kInset) / static_cast<double>(std::size(kSlots));
    double x = kInset;
    for (const auto& s : kSlots) {
        auto b = IW::detailActionButton(bar, s.action, s.identifier, s.title, send);
        b->setFrame({x, 0, slot, kHeight});
        x += slot;
        if (s.selectedTitle) b->setTitle(s.selectedTitle, kit::ControlState::selected);
        b->titleLabel()->setFont(kit::Font::systemFont(14));
        b->setTitleColor(kit::Color::darkGray());
    }
    // One like control: a heart that shows whether the show is liked and, beside it, the like
    // count, so the count a tap changes is the one shown. The comment count carries a speech
    // bubble, so it does not read as a collect count.
    auto like = bar->button("like");
    like->setImage(kit::Image::named(kLikeImage));
    like->setImage(kit::Image::named(kLikedImage), kit::ControlState::selected);
    auto comments = bar->button("comments");
    comments->setImage(kit::Image::named(kCommentCountImage));
    for (const auto& counted : {like, comments})
        counted->setTitleEdgeInsets({0, 4, 0, 0});
    return bar;
}

// Searches the bar's subviews by accessibility identifier and casts the first match to a button;
// an identifier not in kSlots gives nullptr.
std::shared_ptr<kit::Button> IWJorvShowDetailActionBar::button(const char* identifier) const {
    for (const auto& v : subviews())
        if (v->accessibilityIdentifier() == identifier)
            return std::static_pointer_cast<kit::Button>(v);
    return nullptr;
}

void IWJorvShowDetailActionBar::setLikeCount(const std::optional<std::string>& count) {
    button("like")->setTitle(count);
}

void IWJorvShowDetailActionBar::setLiked(bool liked) {
    button("like")->setSelected(liked);
}

void IWJorvShowDetailActionBar::setCommentCount(const std::optional<std::string>& count) {
    button("comments")->setTitle(count);
}

void IWJorvShowDetailActionBar::setCollected(bool collected) {
    button("collect")->setSelected(collected);
}
