#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Transform3D.h"

namespace kit {

class View;

// The drawing state of a view, or a free-standing layer (a mask, a gradient). A view's layer
// holds the view's geometry and its visual properties; changing one inside a view animation
// block leaves a keyed animation here. Keys: "position", "bounds", "transform", "opacity",
// "backgroundColor", "borderColor", "borderWidth", "cornerRadius".
class Layer {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    View* view() const { return owner_; }  // the view whose layer this is, if any

    // Geometry: position is the centre of the bounds in the superlayer's coordinates.
    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    Transform3D transform() const { return transform_; }
    void setTransform(const Transform3D& transform);
    // The bounding box of the transformed bounds, placed at the position.
    Rect frame() const;
    void setFrame(Rect frame);

    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);

    std::optional<Color> borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<Color> color);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    std::shared_ptr<Layer> mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

    // Free-standing sublayers (a view's subviews are not listed here).
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeSublayer(const Layer* layer);

    // Keyed animations. Adding under a key that is in use replaces (and stops) the old one.
    // A finite animation ends by itself after activeTime() on the kit clock.
    void addAnimation(Animation animation, const std::string& key);
    const Animation* animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;  // sorted
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // Drops every running animation in the process without telling anyone; test reset only.
    static void dropAllAnimations();

    // Where an animated value is now, between its from and to values; the model value when the
    // key is not animating.
    AnimationValue presentationValue(const std::string& key) const;
    double presentationOpacity() const;

private:
    friend class View;
    void willChange(const char* key, AnimationValue from, AnimationValue to);
    void finish(const std::string& key, uint64_t serial);
    void stop(std::map<std::string, Animation>::iterator it, bool finished);
    AnimationValue modelValue(const std::string& key) const;

    View* owner_ = nullptr;
    Rect bounds_;
    Point position_;
    Transform3D transform_;
    double opacity_ = 1;
    bool hidden_ = false;
    std::optional<Color> backgroundColor_;
    std::optional<Color> borderColor_;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    std::shared_ptr<Layer> mask_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::map<std::string, Animation> animations_;
    std::map<std::string, TimerId> timers_;
};

}  // namespace kit
