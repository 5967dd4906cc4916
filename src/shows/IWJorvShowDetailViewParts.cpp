/*
 * Builds the small views that the show detail screen's child views are made of: buttons that pass
 * their tap, together with a fixed action, to a sink, and system-font labels. Both helpers add
 * what they make to parent and return it, so callers can keep it as an outlet.
 */
#include "shows/IWJorvShowDetailViewParts.h"

#include "kit/ui/Font.h"

namespace IW {

std::shared_ptr<kit::Button> detailActionButton(const std::shared_ptr<kit::View>& parent,
                                                IWJorvShowDetailAction action,
                                                const char* identifier, const char* title,
                                                const IWJorvShowDetailActionSink& send) {
    auto button = std::make_shared<kit::Button>();
    button->setAccessibilityIdentifier(identifier);
    if (title) button->setTitle(title);
    // The sink is copied into the handler; an empty sink makes the tap do nothing.
    button->addAction(kit::ControlEvent::touchUpInside, [send, action](kit::Control& sender) {
        if (send) send(action, sender);
    });
    parent->addSubview(button);
    return button;
}

std::shared_ptr<kit::Label> detailLabel(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                        double size, int lines) {
    auto label = std::make_shared<kit::Label>(frame);
    label->setFont(kit::Font::systemFont(size));
    label->setNumberOfLines(lines);
    parent->addSubview(label);
    return label;
}

}  // namespace IW
