/*
 * Implements layers. The geometry and visual setters report old and new values to the current
 * animation block before storing. A layer holds free-standing sublayers and keyed animations that
 * end on main run loop timers. Each animation gets a serial, so a timer left from a replaced
 * animation cannot finish its successor. Layers with animations sit in a process-wide set, so a
 * test reset can drop them all. Presentation values read a running animation at the kit clock's
 * current time.
 */
#include "kit/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kit/base/ProcessReset.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/MainThread.h"

namespace kit {

namespace {

// Layers with running animations, so that a test reset can break the cycles a completion that
// holds its own view would otherwise leave behind.
std::set<Layer*>& animatingLayers() {
    // Raw pointers are enough because a layer leaves the set in its destructor and whenever its
    // last animation stops.
    static std::set<Layer*> layers;
    return layers;
}

uint64_t nextSerial() {
    static uint64_t serial = 0;
    // One counter for all layers, starting at 1 and only growing, so serials do not repeat within
    // a process.
    return ++serial;
}

// Runs during static initialisation, so the reset is registered once per process.
const bool layerResetRegistered = [] {
    registerProcessReset([] { Layer::dropAllAnimations(); });
    return true;
}();

}  // namespace

Layer::~Layer() {
    // The run loop timers capture this layer's raw pointer. Forgetting the layer in the animation
    // block and cancelling its timers keeps either from reaching it after destruction.
    AnimationBlock::forget(this);
    for (auto& [key, id] : timers_)
        RunLoop::main().cancel(id);
    animatingLayers().erase(this);
}

void Layer::setBounds(Rect bounds) {
    KIT_ASSERT_MAIN_THREAD();
    // Recorded before assigning, so the block receives the old value as the from value.
    AnimationBlock::record(*this, "bounds", bounds_, bounds);
    bounds_ = bounds;
}

void Layer::setPosition(Point position) {
    KIT_ASSERT_MAIN_THREAD();
    AnimationBlock::record(*this, "position", position_, position);
    position_ = position;
}

void Layer::setTransform(const Transform3D& transform) {
    KIT_ASSERT_MAIN_THREAD();
    AnimationBlock::record(*this, "transform", transform_, transform);
    transform_ = transform;
}

Rect Layer::frame() const {
    double w = bounds_.size.width, h = bounds_.size.height;
    if (transform_.isIdentity()) {
        // Without a transform the frame is the bounds centred on the position. Position (50, 20)
        // with 100 by 40 bounds gives (0, 0, 100, 40).
        return {position_.x - w / 2, position_.y - h / 2, w, h};
    }
    // The corners are taken around the centre, since the position is the bounds' centre. A scale
    // of 2 on 100 by 40 bounds at position (50, 20) gives the frame (-50, -20, 200, 80).
    const Point corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& c : corners) {
        Point p = transform_.apply(c);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {position_.x + minX, position_.y + minY, maxX - minX, maxY - minY};
}

void Layer::setFrame(Rect frame) {
    KIT_ASSERT_MAIN_THREAD();
    Size size = frame.size;
    // Example: a frame 200 wide under a scale of 2 or -2 gives bounds 100 wide.
    if (!transform_.isIdentity() && transform_.isAffine() && transform_.m12 == 0 &&
        transform_.m21 == 0 && transform_.m11 != 0 && transform_.m22 != 0) {
        // Under a pure scale the bounds are the frame scaled back; other transforms leave the
        // bounds at the frame's size, as the platform leaves the result undefined.
        size = {frame.size.width / std::fabs(transform_.m11),
                frame.size.height / std::fabs(transform_.m22)};
    }
    Point centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    if (!transform_.isIdentity()) {
        // The transform may move the bounds' centre (a translation); keep the frame where asked.
        Point moved = transform_.apply({0, 0});
        // For a translation by (10, 0), a frame centred at x 60 puts the position at 50.
        centre.x -= moved.x;
        centre.y -= moved.y;
    }
    // The bounds keep their origin and only the size changes; bounds are recorded before position.
    setBounds({bounds_.origin, size});
    setPosition(centre);
}

void Layer::setOpacity(double opacity) {
    KIT_ASSERT_MAIN_THREAD();
    // Clamped before recording, so an animation never runs towards a value such as 1.5.
    opacity = std::clamp(opacity, 0.0, 1.0);
    AnimationBlock::record(*this, "opacity", opacity_, opacity);
    opacity_ = opacity;
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    KIT_ASSERT_MAIN_THREAD();
    // An absent colour is recorded as clear, so a change to or from none animates through clear.
    AnimationBlock::record(*this, "backgroundColor", backgroundColor_.value_or(Color::clear()),
                           color.value_or(Color::clear()));
    backgroundColor_ = std::move(color);
}

void Layer::setBorderColor(std::optional<Color> color) {
    AnimationBlock::record(*this, "borderColor", borderColor_.value_or(Color::clear()),
                           color.value_or(Color::clear()));
    borderColor_ = std::move(color);
}

void Layer::setBorderWidth(double width) {
    AnimationBlock::record(*this, "borderWidth", borderWidth_, width);
    borderWidth_ = width;
}

void Layer::setCornerRadius(double radius) {
    AnimationBlock::record(*this, "cornerRadius", cornerRadius_, radius);
    cornerRadius_ = radius;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    KIT_ASSERT_MAIN_THREAD();
    // Null and the layer itself are ignored. Removing first means re-adding moves the layer to the
    // end instead of listing it twice.
    if (!layer || layer.get() == this) return;
    removeSublayer(layer.get());
    sublayers_.push_back(std::move(layer));
}

void Layer::removeSublayer(const Layer* layer) {
    KIT_ASSERT_MAIN_THREAD();
    // Compares pointers only; a layer that is not listed leaves the list unchanged.
    std::erase_if(sublayers_, [&](const auto& l) { return l.get() == layer; });
}

void Layer::addAnimation(Animation animation, const std::string& key) {
    KIT_ASSERT_MAIN_THREAD();
    // The old animation stops with finished false before the new one takes its key, so its
    // completion learns it was cut short.
    if (auto it = animations_.find(key); it != animations_.end()) stop(it, false);
    animation.addedAt = clock().monotonic();
    animation.serial = nextSerial();
    // The serial is copied before the animation is moved away. The timer captures the key and
    // serial only, and finish ignores a timer whose serial no longer matches that key.
    uint64_t serial = animation.serial;
    double active = animation.activeTime();
    animations_[key] = std::move(animation);
    animatingLayers().insert(this);
    // An infinite active time posts no timer, so the animation runs until removed. A negative
    // active time is posted with zero delay.
    if (!std::isinf(active)) {
        timers_[key] = RunLoop::main().postDelayed(Duration(std::max(0.0, active)),
                                                   [this, key, serial] { finish(key, serial); });
    }
}

void Layer::finish(const std::string& key, uint64_t serial) {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.serial != serial) return;
    timers_.erase(key);
    // The completion is moved out and nulled before any erase or call, so it runs once. It runs
    // after the bookkeeping is settled and may itself add or remove animations.
    auto onStop = std::move(it->second.onStop);
    it->second.onStop = nullptr;
    // An animation kept on completion stays listed, with no timer, until it is removed.
    if (it->second.removedOnCompletion) animations_.erase(it);
    if (animations_.empty()) animatingLayers().erase(this);
    if (onStop) onStop(true);
}

// Shared by replacement and removal: cancels the key's timer, erases the animation, and only then
// calls its completion with the given flag.
void Layer::stop(std::map<std::string, Animation>::iterator it, bool finished) {
    if (auto t = timers_.find(it->first); t != timers_.end()) {
        RunLoop::main().cancel(t->second);
        timers_.erase(t);
    }
    auto onStop = std::move(it->second.onStop);
    animations_.erase(it);
    if (animations_.empty()) animatingLayers().erase(this);
    if (onStop) onStop(finished);
}

const Animation* Layer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : &it->second;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, a] : animations_)
        keys.push_back(k);
    return keys;
}

void Layer::removeAnimation(const std::string& key) {
    KIT_ASSERT_MAIN_THREAD();
    if (auto it = animations_.find(key); it != animations_.end()) stop(it, false);
}

void Layer::removeAllAnimations() {
    KIT_ASSERT_MAIN_THREAD();
    // Each stop erases the first entry, so the loop ends even though completions run between
    // steps. A completion that adds an animation lengthens the loop.
    while (!animations_.empty())
        stop(animations_.begin(), false);
}

void Layer::dropAllAnimations() {
    // Takes layers out one at a time instead of iterating, because destroying completions can
    // destroy other layers, which erase themselves from this set.
    auto& layers = animatingLayers();
    while (!layers.empty()) {
        Layer* layer = *layers.begin();
        layers.erase(layers.begin());
        // The timers are cancelled without running, so no completion is called.
        for (auto& [key, id] : layer->timers_)
            RunLoop::main().cancel(id);
        layer->timers_.clear();
        // Destroying a completion may release other layers (they leave the set as they go)
        // or this one, so nothing here touches the layer after its animations are dropped.
        auto dropped = std::move(layer->animations_);
        // Moving and then clearing leaves the map empty whatever a moved-from map holds. The
        // completions are destroyed with dropped at the end of each pass.
        layer->animations_.clear();
    }
}

AnimationValue Layer::modelValue(const std::string& key) const {
    if (key == "position") return position_;
    if (key == "bounds") return bounds_;
    if (key == "transform") return transform_;
    if (key == "opacity") return opacity_;
    if (key == "backgroundColor") return backgroundColor_.value_or(Color::clear());
    if (key == "borderColor") return borderColor_.value_or(Color::clear());
    if (key == "borderWidth") return borderWidth_;
    if (key == "cornerRadius") return cornerRadius_;
    // Keys outside the list give monostate.
    return std::monostate{};
}

AnimationValue Layer::presentationValue(const std::string& key) const {
    auto it = animations_.find(key);
    if (it == animations_.end()) return modelValue(key);
    const Animation& a = it->second;
    // An animation without a from value has nothing to interpolate from, so the model value shows.
    if (std::holds_alternative<std::monostate>(a.fromValue)) return modelValue(key);
    // Passes the seconds elapsed since the animation was added on the kit clock.
    return a.valueAt((clock().monotonic() - a.addedAt).count());
}

double Layer::presentationOpacity() const {
    AnimationValue v = presentationValue("opacity");
    // A value that is not a double falls back to the model opacity.
    if (auto d = std::get_if<double>(&v)) return *d;
    return opacity_;
}

}  // namespace kit
