/*
 * Maintains a tree of views, each owning a layer that stores its geometry. Subviews are held by
 * shared pointers, and each child keeps a weak pointer back to its superview, so the window and
 * the root are found by walking up. Moves go through attach() and detachSubview() with the move
 * hooks and window notifications around them. Layout is requested from the window and run top-down
 * by layoutIfNeeded(). Hit testing, gesture recognisers and first-responder state use the same
 * tree, and describe() renders it as indented text.
 */
#include "kit/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <unicode/uchar.h>

#include "kit/base/Utf8.h"
#include "kit/runtime/MainThread.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Window.h"

namespace kit {

View::View() : layer_(std::make_unique<Layer>()) {
    // The layer gets a back-pointer to the view that owns it.
    layer_->owner_ = this;
}

View::View(Rect frame) : View() {
    // The initial frame is applied outside any running animation block.
    AnimationBlock::withoutAnimation([&] { layer_->setFrame(frame); });
}

View::View(std::unique_ptr<Layer> layer, Rect frame)
    : layer_(layer ? std::move(layer) : std::make_unique<Layer>()) {
    layer_->owner_ = this;
    AnimationBlock::withoutAnimation([&] { layer_->setFrame(frame); });
}

View::~View() {
    for (auto& sub : subviews_)
        sub->superview_.reset();
}

void View::setFrame(Rect frame) {
    KIT_ASSERT_MAIN_THREAD();
    Size old = bounds().size;
    layer_->setFrame(frame);
    // Only a change of size asks for layout; moving the frame does not.
    if (!(bounds().size == old)) setNeedsLayout();
}

void View::setBounds(Rect bounds) {
    KIT_ASSERT_MAIN_THREAD();
    Size old = this->bounds().size;
    layer_->setBounds(bounds);
    if (!(bounds.size == old)) setNeedsLayout();
}

void View::setTransform(const AffineTransform& transform) {
    KIT_ASSERT_MAIN_THREAD();
    layer_->setTransform(Transform3D::fromAffine(transform));
}

// Hierarchy

void View::attach(const std::shared_ptr<View>& view, size_t index) {
    // Refuses null, the view itself and any ancestor of this view, since attaching an ancestor
    // would create a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    auto keep = view;  // the old superview may hold the last reference
    // The old window is captured before the move so that a change of window can be detected
    // afterwards.
    Window* oldWindow = view->window();
    auto oldSuper = view->superview();
    view->willMoveToSuperview(this);
    if (oldSuper) oldSuper->detachSubview(view.get());
    // The index is clamped after the view has left its old superview, which may be this one:
    // re-adding the last of three subviews at index 5 ends with it at index 2.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = weak_from_this();
    view->didMoveToSuperview();
    // Window hooks run only when the window really changes, for example not when moving between
    // two views in the same window.
    if (oldWindow != view->window()) view->notifyWindowChange();
    setNeedsLayout();
}

void View::detachSubview(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    // Only the detached view itself loses the focus here; the will/did move hooks are left to the
    // callers.
    if (Window* w = window(); w && view->isFirstResponder()) view->resignFirstResponder();
    subviews_.erase(it);
    view->superview_.reset();
}

void View::notifyWindowChange() {
    didMoveToWindow();
    // Iterates over a copy, so a didMoveToWindow that changes the subviews does not break the
    // loop.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_))
        sub->notifyWindowChange();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    KIT_ASSERT_MAIN_THREAD();
    attach(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    KIT_ASSERT_MAIN_THREAD();
    attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    KIT_ASSERT_MAIN_THREAD();
    if (view == sibling) return;
    // Detaching first means the sibling's index is taken after the removal: in [A, B, C], putting
    // A above C leaves [B, C, A].
    if (view && view->superview().get() == this) detachSubview(view.get());
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview puts the view at the top here and at the bottom in
    // insertSubviewBelow.
    attach(view, it == subviews_.end() ? subviews_.size()
                                       : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    KIT_ASSERT_MAIN_THREAD();
    if (view == sibling) return;
    if (view && view->superview().get() == this) detachSubview(view.get());
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    KIT_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one element to the end and keeps the others in order: [A, B, C] with A brought forward
    // becomes [B, C, A].
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    KIT_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one element to the front: [A, B, C] with C sent back becomes [C, A, B].
    std::rotate(subviews_.begin(), it, it + 1);
}

void View::removeFromSuperview() {
    KIT_ASSERT_MAIN_THREAD();
    auto parent = superview();
    if (!parent) return;
    // The superview's array may hold the last reference, so this keeps the view alive through the
    // detach and the hooks.
    auto keep = shared_from_this();
    bool hadWindow = window() != nullptr;
    willMoveToSuperview(nullptr);
    parent->detachSubview(this);
    didMoveToSuperview();
    if (hadWindow) notifyWindowChange();
}

bool View::isDescendantOf(const View* view) const {
    // A view counts as its own descendant, since the walk starts at this.
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v == view) return true;
    }
    return false;
}

// Depth-first search: the view itself first, then each subview's subtree in order.
std::shared_ptr<View> View::viewWithTag(int64_t tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<View> View::viewWithAccessibilityIdentifier(std::string_view identifier) {
    // An empty identifier never matches, even a view whose identifier is empty.
    if (identifier.empty()) return nullptr;
    if (accessibilityIdentifier_ == identifier) return shared_from_this();
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithAccessibilityIdentifier(identifier)) return found;
    }
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    while (true) {
        auto parent = v->superview_.lock();
        if (!parent) break;
        v = parent.get();
    }
    // Only a root that is a Window counts; a detached tree gives nullptr.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// Layout

void View::setNeedsLayout() {
    KIT_ASSERT_MAIN_THREAD();
    // A view outside any window schedules nothing.
    if (Window* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
    KIT_ASSERT_MAIN_THREAD();
    // Order: this view's layoutSubviews, then its hooks, then each subview. The hooks run from a
    // copy, so a hook may remove itself, and keep holds the view if a hook releases it.
    layoutSubviews();
    if (!layoutHooks_.empty()) {
        auto keep = shared_from_this();
        std::vector<std::function<void(View&)>> hooks;
        for (auto& [token, hook] : layoutHooks_)
            hooks.push_back(hook);
        for (auto& hook : hooks)
            hook(*this);
    }
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_))
        sub->layoutIfNeeded();
}

void View::layoutSubviews() {
    resolveConstraintsOfSubviews();
}

uint64_t View::addLayoutHook(std::function<void(View&)> hook) {
    // A single counter serves every view, so tokens never repeat within the process. An empty hook
    // still gets a token but is not stored, so removing that token does nothing.
    static uint64_t next = 0;
    uint64_t token = ++next;
    if (hook) layoutHooks_[token] = std::move(hook);
    return token;
}

void View::removeLayoutHook(uint64_t token) {
    layoutHooks_.erase(token);
}

Size View::sizeThatFits(Size size) const {
    Size intrinsic = intrinsicContentSize();
    // A negative intrinsic dimension means none. Width then falls back to the current width when
    // the proposed width is positive, and to 0 otherwise; height falls back to the current height.
    return {intrinsic.width >= 0 ? intrinsic.width : (size.width > 0 ? bounds().size.width : 0),
            intrinsic.height >= 0 ? intrinsic.height : bounds().size.height};
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({f.origin, s});
}

// Coordinates

namespace {

// A point in a view's bounds to its superview's coordinates, and back.
Point toSuper(const View& v, Point p) {
    Rect b = v.bounds();
    // Measured from the bounds centre, so the transform pivots there. With bounds (0,0,100,50),
    // centre (200,100) and no transform, (0,0) maps to (-50,-25) and then (150,75).
    Point local{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
    Point t = v.layer().transform().apply(local);
    return {v.center().x + t.x, v.center().y + t.y};
}

Point fromSuper(const View& v, Point p) {
    Rect b = v.bounds();
    AffineTransform t = v.transform();
    double x = p.x - v.center().x - t.tx, y = p.y - v.center().y - t.ty;
    double det = t.a * t.d - t.b * t.c;
    // Inverts the 2-D transform; a singular one (det 0) is undone only by its translation. With a
    // scale of 2, det is 4 and x = 20 maps to 10.
    Point local =
        det == 0 ? Point{x, y} : Point{(x * t.d - y * t.c) / det, (y * t.a - x * t.b) / det};
    return {local.x + b.origin.x + b.size.width / 2, local.y + b.origin.y + b.size.height / 2};
}

const View* rootOf(const View* v) {
    while (auto p = v->superview())
        v = p.get();
    return v;
}

Point toRoot(const View* v, Point p) {
    while (auto parent = v->superview()) {
        p = toSuper(*v, p);
        v = parent.get();
    }
    return p;
}

Point fromRoot(const View* v, Point p) {
    std::vector<const View*> chain;
    // The chain leaves out the root, and the conversions are applied from the top down.
    for (const View* c = v; c->superview(); c = c->superview().get())
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = fromSuper(**it, p);
    return p;
}

}  // namespace

Point View::convertPointTo(Point point, const View* view) const {
    Point root = toRoot(this, point);
    // A null view, or the view's own root, gets root coordinates directly.
    if (!view || view == rootOf(this)) return root;
    return fromRoot(view, root);
}

Point View::convertPointFrom(Point point, const View* view) const {
    Point root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

Rect View::convertRectTo(Rect rect, const View* view) const {
    Point a = convertPointTo(rect.origin, view);
    Point b = convertPointTo({rect.origin.x + rect.size.width, rect.origin.y}, view);
    Point c = convertPointTo({rect.origin.x, rect.origin.y + rect.size.height}, view);
    Point d =
        convertPointTo({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, view);
    // The result is the box around the four converted corners, so a 10 by 20 rect rotated 90
    // degrees becomes 20 by 10.
    double minX = std::min({a.x, b.x, c.x, d.x}), maxX = std::max({a.x, b.x, c.x, d.x});
    double minY = std::min({a.y, b.y, c.y, d.y}), maxY = std::max({a.y, b.y, c.y, d.y});
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect View::convertRectFrom(Rect rect, const View* view) const {
    if (!view) view = rootOf(this);
    return view->convertRectTo(rect, this);
}

// Hit testing

bool View::pointInside(Point p) const {
    // Half-open on the right and bottom: with bounds (0,0,100,50), x = 100 misses.
    Rect b = bounds();
    return p.x >= b.origin.x && p.x < b.origin.x + b.size.width && p.y >= b.origin.y &&
           p.y < b.origin.y + b.size.height;
}

View* View::hitTest(Point p) {
    // A hidden, non-interactive, almost transparent or missed view skips its whole subtree,
    // including subviews that reach outside its bounds.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(p)) {
        return nullptr;
    }
    // Last subview first, because later subviews lie on top.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* sub = it->get();
        if (View* hit = sub->hitTest(fromSuper(*sub, p))) return hit;
    }
    return this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    KIT_ASSERT_MAIN_THREAD();
    if (!recognizer) return;
    // A recogniser moves: it first leaves the view it was on.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
    recognizers_.push_back(recognizer);
    recognizer->view_ = weak_from_this();
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    KIT_ASSERT_MAIN_THREAD();
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->view_.reset();
    recognizers_.erase(it);
}

// First responder

bool View::becomeFirstResponder() {
    KIT_ASSERT_MAIN_THREAD();
    Window* w = window();
    // Needs a window and the capability. The current first responder must resign first, and if it
    // refuses, this view does not take the focus.
    if (!canBecomeFirstResponder() || !w) return false;
    if (isFirstResponder()) return true;
    if (auto current = w->firstResponder(); current && !current->resignFirstResponder()) {
        return false;
    }
    w->firstResponder_ = weak_from_this();
    return true;
}

bool View::resignFirstResponder() {
    KIT_ASSERT_MAIN_THREAD();
    Window* w = window();
    // Clears the window's responder only when it is this view; returns true either way.
    if (w && w->firstResponder().get() == this) w->firstResponder_.reset();
    return true;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder().get() == this;
}

bool View::endEditing() {
    Window* w = window();
    if (!w) return true;
    auto current = w->firstResponder();
    // Acts only when the first responder is this view or inside it; otherwise nothing needs
    // ending.
    if (!current || !current->isDescendantOf(this)) return true;
    return current->resignFirstResponder();
}

// Attached values

void View::setAttached(const std::string& key, std::any value) {
    attached_[key] = std::move(value);
}

const std::any* View::attached(const std::string& key) const {
    auto it = attached_.find(key);
    return it == attached_.end() ? nullptr : &it->second;
}

void View::removeAttached(const std::string& key) {
    attached_.erase(key);
}

void View::removeAllAttached() {
    auto dropped = std::move(attached_);  // a value's destructor may touch this view
    attached_.clear();
}

// Animations

void View::animate(double duration, double delay, AnimationOptions options,
                   const std::function<void()>& changes, std::function<void(bool)> completion) {
    KIT_ASSERT_MAIN_THREAD();
    AnimationBlock::run(duration, delay, options, changes, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    AnimationBlock::run(duration, 0, {}, changes, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    KIT_ASSERT_MAIN_THREAD();
    AnimationBlock::withoutAnimation(changes);
}

// describe

namespace {

std::string number(double v) {
    // Values within 1e-9 of an integer print with no decimals; others print with two decimals and
    // trailing zeros are trimmed, so 1.5 gives "1.50" and then "1.5".
    if (std::fabs(v - std::round(v)) < 1e-9) {
        return std::to_string(static_cast<long long>(std::llround(v)));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    return s;
}

// Direction overrides, isolates and marks, zero-width characters, the byte order mark, tags:
// a terminal shows none of them, yet they can reverse, hide or disguise the rest of a line.
bool isInvisibleFormat(uint32_t cp) {
    // ICU's general category Cf.
    return u_charType(static_cast<UChar32>(cp)) == U_FORMAT_CHAR;
}

}  // namespace

std::string describeEscaped(std::string_view text, bool quotes) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t next = i;
        const auto decoded = nextCodePoint(text, next);
        // A byte that starts no valid sequence prints as \x and two hex digits, and only that byte
        // is consumed.
        if (!decoded) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
            continue;
        }
        const size_t length = next - i;
        const uint32_t cp = *decoded;
        if (quotes && (c == '\\' || c == '"')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 ||
                   cp == 0x2029 || isInvisibleFormat(cp)) {
            const bool wide = cp > 0xFFFF;
            out += wide ? "\\U" : "\\u";
            for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
                out += hex[(cp >> shift) & 0xF];
        } else {
            // Everything else is copied as its original bytes.
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

namespace {

void describeInto(const View& v, int depth, std::ostringstream& out) {
    Rect f = v.frame();
    // Two spaces per depth, the type name, then the frame in its superview's coordinates, as in "
    // Label (0,0,100,20.5) hidden".
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v.typeName() << " ("
        << number(f.origin.x) << "," << number(f.origin.y) << "," << number(f.size.width) << ","
        << number(f.size.height) << ")";
    std::vector<std::string> details;
    v.describeDetails(details);
    if (v.tag() != 0) details.push_back("tag=" + std::to_string(v.tag()));
    if (v.isHidden()) details.push_back("hidden");
    if (v.alpha() != 1) details.push_back("alpha=" + number(v.alpha()));
    // Quoted texts arrive escaped already (describeQuoted); this catches any other word.
    for (const auto& d : details)
        out << " " << describeEscaped(d, false);
    out << "\n";
    for (const auto& sub : v.subviews()) {
        // Unlisted subviews are left out together with their whole subtree.
        if (sub->isListedInDescription()) describeInto(*sub, depth + 1, out);
    }
}

}  // namespace

std::string describeQuoted(std::string_view text) {
    return "\"" + describeEscaped(text, true) + "\"";
}

std::string describe(const View& view) {
    std::ostringstream out;
    describeInto(view, 0, out);
    return out.str();
}

}  // namespace kit
