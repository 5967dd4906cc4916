#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {

class Image;
class View;

enum class BarButtonStyle { plain, done };

// A button in a navigation bar: a title, an image or a custom view, with one action.
class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;
    BarButtonItem() = default;
    BarButtonItem(std::optional<std::string> title, Action action)
        : title_(std::move(title)), action_(std::move(action)) {}

    std::optional<std::string> title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::shared_ptr<const Image> image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    BarButtonStyle style() const { return style_; }
    void setStyle(BarButtonStyle style) { style_ = style; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }

    bool hasAction() const { return static_cast<bool>(action_); }
    void setAction(Action action) { action_ = std::move(action); }
    // A tap: runs the action when the item is enabled. Returns whether it ran.
    bool tap() {
        if (!enabled_ || !action_) return false;
        auto action = action_;  // the action may replace itself
        action(*this);
        return true;
    }

private:
    std::optional<std::string> title_;
    std::shared_ptr<const Image> image_;
    std::shared_ptr<View> customView_;
    Action action_;
    BarButtonStyle style_ = BarButtonStyle::plain;
    bool enabled_ = true;
    int64_t tag_ = 0;
};

}  // namespace kit
