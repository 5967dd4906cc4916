/*
 * Declares Button, a Control that keeps its title, title colour, image and background image in
 * maps keyed by state value and reads the current ones through Control's state(). The
 * implementation builds a label and an image view on demand to show them and lays them out inside
 * three sets of edge insets.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Control.h"
#include "kit/ui/Label.h"

namespace kit {

class Image;
class ImageView;

// A button with a title, title colour, image and background image per state. A state without
// its own value shows the normal state's. A tap sends touch-up-inside.
class Button : public Control {
public:
    using Control::Control;
    KIT_TYPE_NAME(Button)
    void describeDetails(std::vector<std::string>& out) const override;

    void setTitle(std::optional<std::string> title, uint32_t state = ControlState::normal);
    std::optional<std::string> titleForState(uint32_t state) const;
    void setTitleColor(std::optional<Color> color, uint32_t state = ControlState::normal);
    std::optional<Color> titleColorForState(uint32_t state) const;
    void setImage(std::shared_ptr<const Image> image, uint32_t state = ControlState::normal);
    std::shared_ptr<const Image> imageForState(uint32_t state) const;
    void setBackgroundImage(std::shared_ptr<const Image> image,
                            uint32_t state = ControlState::normal);
    std::shared_ptr<const Image> backgroundImageForState(uint32_t state) const;

    // Recomputed from state() on each call, so these follow enabled, selected and highlighted
    // without any stored copy.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<Color> currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<const Image> currentBackgroundImage() const {
        return backgroundImageForState(state());
    }

    // The label and image view that show the current title and image (made on first use).
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    void layoutSubviews() override;
    Size intrinsicContentSize() const override;
    // The proposed size is ignored; the answer is always the intrinsic size.
    Size sizeThatFits(Size) const override { return intrinsicContentSize(); }

private:
    void refresh();
    // Keyed by the exact state value; lookup supplies the fallback to the normal state.
    std::map<uint32_t, std::optional<std::string>> titles_;
    std::map<uint32_t, std::optional<Color>> titleColors_;
    std::map<uint32_t, std::shared_ptr<const Image>> images_;
    std::map<uint32_t, std::shared_ptr<const Image>> backgrounds_;
    // Null until titleLabel() or imageView() is called, or until a refresh finds a current title
    // or image.
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    // Content insets shrink the area that both parts are placed in; title and image insets only
    // shift their own part and change no size.
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

}  // namespace kit
