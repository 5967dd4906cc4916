#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Constraint.h"
#include "kit/ui/Layer.h"

namespace kit {

class GestureRecognizer;
class Window;

enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    center,
    top,
    bottom,
    left,
    right
};

// A rectangle on screen with subviews. Views live in std::shared_ptr (make them with
// std::make_shared); a superview holds its subviews, a subview its superview weakly. Geometry
// and visual state live in the layer; frame is the bounding box of the transformed bounds.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry, in the superview's coordinates (frame, center) or the view's own (bounds).
    Rect frame() const { return layer_->frame(); }
    virtual void setFrame(Rect frame);
    Rect bounds() const { return layer_->bounds(); }
    virtual void setBounds(Rect bounds);
    Point center() const { return layer_->position(); }
    void setCenter(Point center) { layer_->setPosition(center); }
    // The 2-D transform; reading a layer transform that leaves the plane gives its affine part.
    AffineTransform transform() const { return layer_->transform().affine(); }
    void setTransform(const AffineTransform& transform);

    Layer& layer() { return *layer_; }
    const Layer& layer() const { return *layer_; }

    double alpha() const { return layer_->opacity(); }
    void setAlpha(double alpha) { layer_->setOpacity(alpha); }
    bool isHidden() const { return layer_->isHidden(); }
    virtual void setHidden(bool hidden) { layer_->setHidden(hidden); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
    void setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    std::optional<Color> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }

    // Hierarchy. Adding a view that has a superview moves it; adding an ancestor is refused.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    // This view or the first descendant, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(int64_t tag);
    // What the view is for ("record", "clips.subtitle"), so tests and the tour find a screen's
    // parts in its tree instead of through a getter for each. Empty unless set; a tag is left to
    // the app's own data (a clip id on a tile).
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }
    // This view or the first descendant, depth first, with the identifier (never an empty one).
    std::shared_ptr<View> viewWithAccessibilityIdentifier(std::string_view identifier);
    Window* window() const;  // the window this view is in, if any

    // Called around hierarchy changes; subclasses call the base.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void awakeFromNib() {}

    // Layout: a pass resolves constraints, then layoutSubviews() top down. setNeedsLayout()
    // schedules a pass of the window on the main loop; layoutIfNeeded() runs one on this
    // subtree now (inside an animation block, the frames it changes animate).
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews();  // the base resolves the subviews' constraints
    // Code that decorates views it does not own (a placeholder on a text view) runs here after
    // each layoutSubviews() of this view. The token removes the hook.
    uint64_t addLayoutHook(std::function<void(View&)> hook);
    void removeLayoutHook(uint64_t token);
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The natural size of the content; -1 in a dimension that has none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }

    // Constraints (this view is the first item of each).
    void makeConstraints(const std::function<void(ConstraintMaker&)>& build);
    // Replaces the constant and multiplier of constraints on the same attribute and target,
    // adds the others.
    void updateConstraints(const std::function<void(ConstraintMaker&)>& build);
    void remakeConstraints(const std::function<void(ConstraintMaker&)>& build);
    const std::vector<Constraint>& constraints() const { return constraints_; }
    LayoutAnchor anchor(LayoutAttribute attribute) { return {weak_from_this(), attribute}; }
    LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
    LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
    LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
    LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
    LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
    LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
    LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
    LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }

    // Coordinates between this view and another in the same tree (nullptr: the window or root).
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(Rect rect, const View* view) const;
    Rect convertRectFrom(Rect rect, const View* view) const;

    // Hit testing in this view's coordinates: the deepest visible, interactive view under the
    // point, later subviews first. Points inside are half-open: [x, x + width).
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // First responder (keyboard focus) within the view's window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    bool endEditing();  // resigns the first responder inside this view

    // Values attached to the view; they live and die with it.
    void setAttached(const std::string& key, std::any value);
    const std::any* attached(const std::string& key) const;
    template <class T>
    const T* attachedAs(const std::string& key) const {
        const std::any* a = attached(key);
        return a ? std::any_cast<T>(a) : nullptr;
    }
    void removeAttached(const std::string& key);
    void removeAllAttached();

    // Animation blocks on the kit clock (see AnimationBlock).
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr);
    static void performWithoutAnimation(const std::function<void()>& changes);

    // For describe(): the type name shown, and words after the frame (texts, images, states).
    virtual std::string typeName() const { return "View"; }
    virtual void describeDetails(std::vector<std::string>& out) const { (void)out; }
    // Parts of a control that its own line already tells (a button's title label) stay out.
    bool isListedInDescription() const { return listed_; }
    void setListedInDescription(bool listed) { listed_ = listed; }

protected:
    // For views whose own layer is of another kind (a gradient); nullptr gives a plain one.
    View(std::unique_ptr<Layer> layer, Rect frame);
    void resolveConstraintsOfSubviews();

private:
    friend class Window;
    void attach(const std::shared_ptr<View>& view, size_t index);
    void detachSubview(View* view);
    void notifyWindowChange();

    std::unique_ptr<Layer> layer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<Constraint> constraints_;
    std::map<std::string, std::any> attached_;
    std::map<uint64_t, std::function<void(View&)>> layoutHooks_;
    std::optional<Color> tintColor_;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    int64_t tag_ = 0;
    std::string accessibilityIdentifier_;
    bool userInteractionEnabled_ = true;
    bool listed_ = true;
};

// The view with the identifier in root's tree, as a T; nullptr when there is none or it is no T.
template <class T = View>
std::shared_ptr<T> findView(View& root, std::string_view identifier) {
    return std::dynamic_pointer_cast<T>(root.viewWithAccessibilityIdentifier(identifier));
}

// The view tree as indented text, one view per line: type, frame, then texts, image names, tag,
// hidden and alpha when not 1. Hidden subtrees are listed too. Texts come from servers and users,
// and the tree is printed to terminals: nothing in a line can end it or reach the terminal as a
// control (see describeQuoted; the other words of a line have their control characters escaped
// the same way).
std::string describe(const View& view);

// A text as describe() shows it: in double quotes, with backslash, double quote, the control
// characters (C0, DEL, C1), the line and paragraph separators, the invisible format characters
// (direction overrides, isolates and marks, zero-width characters, the byte order mark, tags:
// Unicode's category Cf) and bytes that are not UTF-8 escaped: \\, \", \n, \r, \t, \uXXXX for
// the other controls, separators and format characters (\UXXXXXXXX beyond the basic plane),
// \xHH for a stray byte. Everything else, Chinese included, stays as it is.
std::string describeQuoted(std::string_view text);
// The same escapes without the quotes; backslash and double quote only when quotes is true.
std::string describeEscaped(std::string_view text, bool quotes);

}  // namespace kit
