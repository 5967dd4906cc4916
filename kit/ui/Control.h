#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

// Control events as a bit set.
struct ControlEvent {
    static constexpr uint32_t touchDown = 1u << 0;
    static constexpr uint32_t touchUpInside = 1u << 6;
    static constexpr uint32_t touchUpOutside = 1u << 7;
    static constexpr uint32_t valueChanged = 1u << 12;
    static constexpr uint32_t editingDidBegin = 1u << 16;
    static constexpr uint32_t editingChanged = 1u << 17;
    static constexpr uint32_t editingDidEnd = 1u << 18;
};

// Control states as a bit set; normal is none of them.
struct ControlState {
    static constexpr uint32_t normal = 0;
    static constexpr uint32_t highlighted = 1u << 0;
    static constexpr uint32_t disabled = 1u << 1;
    static constexpr uint32_t selected = 1u << 2;
};

enum class ContentHorizontalAlignment { center, left, right, fill };
enum class ContentVerticalAlignment { center, top, bottom, fill };

// A view that sends actions for events (target-action with std::function). A disabled control
// takes no touches: they go to what lies behind it.
class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control&)>;

    KIT_TYPE_NAME(Control)

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    uint32_t state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; }
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; }

    void addAction(uint32_t events, Action action);
    void removeAllActions();
    size_t actionCount(uint32_t events) const;
    // Runs the actions registered for any of the events, in the order they were added.
    void sendActions(uint32_t events);

    View* hitTest(Point point) override;
    void describeDetails(std::vector<std::string>& out) const override;

private:
    std::vector<std::pair<uint32_t, Action>> actions_;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::center;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace kit
