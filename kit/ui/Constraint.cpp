/*
 * Builds, stores and solves the constraints that place subviews. A ConstraintMaker collects
 * Constraint records through chainable ConstraintItems, and View's make, update and remake methods
 * copy them into the view, asking the superview for layout only when something changed. During
 * layout a superview turns each constrained subview's constraints into one value per attribute. It
 * then solves each axis for a start and a length and sets the bounds size and centre. It repeats
 * over the siblings until none of them moves.
 */
#include "kit/ui/Constraint.h"

#include <algorithm>

#include <cmath>

#include "kit/runtime/MainThread.h"
#include "kit/ui/View.h"

namespace kit {

// Builder

ConstraintItem& ConstraintMaker::add(std::vector<LayoutAttribute> attributes) {
    // Items are held by unique_ptr so the references handed back stay valid as items_ grows. An
    // item finds its constraints by index rather than by pointer because constraints_ may
    // reallocate.
    items_.push_back(std::unique_ptr<ConstraintItem>(new ConstraintItem(this, attributes)));
    ConstraintItem& item = *items_.back();
    for (auto a : attributes) {
        // Example: if two constraints already exist, edges() records indices 2, 3, 4 and 5.
        item.indices_.push_back(constraints_.size());
        // Starts with no target, multiplier 1 and constant 0, which is a zero size or zero
        // distance from the superview's top-left corner until chained calls fill it in.
        constraints_.push_back(Constraint{a, {}, std::nullopt, 1, 0});
    }
    return item;
}

// The pointers are valid only until the maker adds another item, which may move constraints_, so
// each modifier takes them afresh.
std::vector<Constraint*> ConstraintItem::entries() {
    std::vector<Constraint*> out;
    for (size_t i : indices_)
        out.push_back(&maker_->constraints_[i]);
    return out;
}

// Each attribute pairs with the same attribute of the view: edges().equalTo(v) gives top = v.top,
// left = v.left, and so on.
ConstraintItem& ConstraintItem::equalTo(const std::shared_ptr<View>& view) {
    for (Constraint* c : entries()) {
        c->secondView = view;
        c->secondAttribute = c->first;
    }
    return *this;
}

ConstraintItem& ConstraintItem::equalTo(const LayoutAnchor& anchor) {
    for (Constraint* c : entries()) {
        c->secondView = anchor.view;
        c->secondAttribute = anchor.attribute;
    }
    return *this;
}

// Sets only the constant. With no second attribute, a size attribute becomes this value and a
// position becomes this distance from the superview's top-left corner.
ConstraintItem& ConstraintItem::equalTo(double value) {
    for (Constraint* c : entries())
        c->constant = value;
    return *this;
}

// Attributes other than width and height keep their constant.
ConstraintItem& ConstraintItem::equalTo(Size size) {
    for (Constraint* c : entries()) {
        if (c->first == LayoutAttribute::width) c->constant = size.width;
        if (c->first == LayoutAttribute::height) c->constant = size.height;
    }
    return *this;
}

ConstraintItem& ConstraintItem::equalTo(Point point) {
    for (Constraint* c : entries()) {
        // A second attribute with an empty secondView makes valueOf measure against the
        // superview's area. For example, center().equalTo({10, 0}) puts the centre 10 points right
        // of the superview's centre.
        c->secondAttribute = c->first;  // no view: the superview's own centre
        if (c->first == LayoutAttribute::centerX) c->constant = point.x;
        if (c->first == LayoutAttribute::centerY) c->constant = point.y;
    }
    return *this;
}

// Adds rather than sets, so equalTo(5).offset(3) gives 8, while offset(3).equalTo(5) gives 5
// because equalTo(double) overwrites.
ConstraintItem& ConstraintItem::offset(double value) {
    for (Constraint* c : entries())
        c->constant += value;
    return *this;
}

ConstraintItem& ConstraintItem::inset(double value) {
    return insets({value, value, value, value});
}

// The signs move each edge inward: edges().equalTo(v).inset(8) gives left = v.left + 8 and right =
// v.right - 8. Size and centre attributes are unchanged.
ConstraintItem& ConstraintItem::insets(EdgeInsets in) {
    for (Constraint* c : entries()) {
        switch (c->first) {
            case LayoutAttribute::left:
                c->constant += in.left;
                break;
            case LayoutAttribute::top:
                c->constant += in.top;
                break;
            case LayoutAttribute::right:
                c->constant -= in.right;
                break;
            case LayoutAttribute::bottom:
                c->constant -= in.bottom;
                break;
            default:
                break;
        }
    }
    return *this;
}

// Replaces the multiplier, so a second call wins.
ConstraintItem& ConstraintItem::multipliedBy(double factor) {
    for (Constraint* c : entries())
        c->multiplier = factor;
    return *this;
}

// Installing

void View::makeConstraints(const std::function<void(ConstraintMaker&)>& build) {
    KIT_ASSERT_MAIN_THREAD();
    ConstraintMaker maker;
    build(maker);
    // Appends without looking for existing constraints on the same attribute; when resolving, the
    // last one that yields a value wins.
    for (auto& c : maker.constraints())
        constraints_.push_back(c);
    // The superview lays this view out, so it is the one asked for a pass. A view with no
    // superview only stores the constraints.
    if (auto s = superview()) s->setNeedsLayout();
}

void View::updateConstraints(const std::function<void(ConstraintMaker&)>& build) {
    KIT_ASSERT_MAIN_THREAD();
    ConstraintMaker maker;
    build(maker);
    bool changed = false;
    for (auto& c : maker.constraints()) {
        bool replaced = false;
        // A constraint matches on first attribute, second attribute and target view. Every match
        // is updated, and only its constant and multiplier change.
        for (auto& old : constraints_) {
            if (old.first == c.first && old.secondAttribute == c.secondAttribute &&
                old.secondView.lock() == c.secondView.lock()) {
                changed = changed || old.constant != c.constant || old.multiplier != c.multiplier;
                old.constant = c.constant;
                old.multiplier = c.multiplier;
                replaced = true;
            }
        }
        // A constraint with no match is appended, which also counts as a change.
        if (!replaced) {
            constraints_.push_back(c);
            changed = true;
        }
    }
    // Code that sets the same constraints on every layout pass must not ask for another pass.
    if (!changed) return;
    if (auto s = superview()) s->setNeedsLayout();
}

namespace {

// owner_before in both directions compares the weak pointers by control block. This tells apart
// two targets that have both expired, which lock() would turn into the same null.
bool sameConstraint(const Constraint& a, const Constraint& b) {
    return a.first == b.first && a.secondAttribute == b.secondAttribute &&
           !a.secondView.owner_before(b.secondView) && !b.secondView.owner_before(a.secondView) &&
           a.multiplier == b.multiplier && a.constant == b.constant;
}

}  // namespace

void View::remakeConstraints(const std::function<void(ConstraintMaker&)>& build) {
    KIT_ASSERT_MAIN_THREAD();
    ConstraintMaker maker;
    build(maker);
    auto made = maker.constraints();
    // Order matters: the same constraints built in a different order count as different and
    // replace the list.
    const bool same = made.size() == constraints_.size() &&
                      std::equal(made.begin(), made.end(), constraints_.begin(), sameConstraint);
    // Skipping the layout request when nothing differs lets code remake constraints on every pass
    // without looping.
    if (same) return;
    constraints_ = std::move(made);
    if (auto s = superview()) s->setNeedsLayout();
}

// Resolving

namespace {

bool horizontal(LayoutAttribute a) {
    return a == LayoutAttribute::left || a == LayoutAttribute::right ||
           a == LayoutAttribute::width || a == LayoutAttribute::centerX;
}

bool isSize(LayoutAttribute a) {
    return a == LayoutAttribute::width || a == LayoutAttribute::height;
}

// Example: for the rectangle {10, 20, 100, 40}, right is 110 and centerY is 40.
double attributeOf(Rect r, LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::left:
            return r.origin.x;
        case LayoutAttribute::right:
            return r.origin.x + r.size.width;
        case LayoutAttribute::top:
            return r.origin.y;
        case LayoutAttribute::bottom:
            return r.origin.y + r.size.height;
        case LayoutAttribute::width:
            return r.size.width;
        case LayoutAttribute::height:
            return r.size.height;
        case LayoutAttribute::centerX:
            return r.origin.x + r.size.width / 2;
        case LayoutAttribute::centerY:
            return r.origin.y + r.size.height / 2;
    }
    return 0;
}

// Where layout places a view: its centre and bounds size, as if it carried no transform. A
// scaled or rotated view keeps its own size and its subviews stay laid out inside it.
Rect layoutFrame(const View& v) {
    Size s = v.bounds().size;
    Point c = v.center();
    return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
}

// The value a constraint asks for, in the superview's coordinates of the constrained view.
std::optional<double> valueOf(const Constraint& c, const View& superview) {
    // The superview's area is taken with origin 0,0, whatever its bounds origin.
    Rect area{0, 0, superview.bounds().size.width, superview.bounds().size.height};
    if (!c.secondAttribute) {
        // A bare number: a size, or a distance from the superview's top-left corner.
        if (isSize(c.first)) return c.constant;
        // The area's left and top are 0, so top().equalTo(12) yields 12.
        return attributeOf(area,
                           horizontal(c.first) ? LayoutAttribute::left : LayoutAttribute::top) +
               c.constant;
    }
    auto other = c.secondView.lock();
    // An empty weak_ptr owns nothing, so this test separates a target that was set from no target
    // at all. A set target that has expired gives no value; no target falls through to the
    // superview's area.
    if (c.secondView.owner_before(std::weak_ptr<View>{}) ||
        std::weak_ptr<View>{}.owner_before(c.secondView)) {
        if (!other) return std::nullopt;  // the target view has gone
    }
    Rect r;
    // A missing target or the superview itself is measured by its area. A sibling is measured by
    // its layout frame, which ignores its transform.
    if (!other || other.get() == &superview) {
        r = area;
    } else if (other->superview().get() == &superview) {
        r = layoutFrame(*other);
    } else {
        // Any other view's bounds are converted into the superview's coordinates. A size, however,
        // comes from its own bounds, so it does not pick up whatever the conversion changes.
        r = superview.convertRectFrom(other->bounds(), other.get());
        if (isSize(*c.secondAttribute)) r.size = other->bounds().size;
    }
    // Example: width().equalTo(sibling).multipliedBy(0.5).offset(10) with a sibling 200 wide gives
    // 110.
    return attributeOf(r, *c.secondAttribute) * c.multiplier + c.constant;
}

// Places one axis from what its constraints fix: two of start, end, length and middle, or one
// of them with the current (or intrinsic) length.
void solveAxis(std::optional<double> start, std::optional<double> end, std::optional<double> len,
               std::optional<double> mid, double currentStart, double currentLen,
               double intrinsicLen, double& outStart, double& outLen) {
    // Length precedence: an explicit length; then the span between the two edges; then twice the
    // distance from an edge to the middle; then the intrinsic length, if any position is fixed;
    // otherwise the current length.
    double l = currentLen;
    if (len) {
        l = *len;
    } else if (start && end) {
        l = *end - *start;
    } else if (start && mid) {
        // Example: a start of 10 and a middle of 60 give a length of 100.
        l = 2 * (*mid - *start);
    } else if (end && mid) {
        l = 2 * (*end - *mid);
    } else if (intrinsicLen >= 0 && (start || end || mid)) {
        l = intrinsicLen;
    }
    double s = currentStart;
    // Example: with no start, an end of 300 and a length of 100 give a start of 200.
    if (start) {
        s = *start;
    } else if (end) {
        s = *end - l;
    } else if (mid) {
        s = *mid - l / 2;
    }
    outStart = s;
    // A negative length, as when the end lies before the start, is clamped to 0, but the start
    // keeps the value computed from the unclamped length.
    outLen = std::max(0.0, l);
}

bool resolveOne(View& v, const View& superview) {
    // Holds one slot for each of the eight LayoutAttribute values, indexed by enum value. A later
    // constraint on an attribute overwrites an earlier one, and a constraint whose target has gone
    // leaves the slot unchanged.
    std::optional<double> vals[8];
    for (const auto& c : v.constraints()) {
        if (auto value = valueOf(c, superview)) vals[static_cast<int>(c.first)] = value;
    }
    auto at = [&](LayoutAttribute a) { return vals[static_cast<int>(a)]; };
    Rect f = layoutFrame(v);
    Size intrinsic = v.intrinsicContentSize();
    Rect n;
    solveAxis(at(LayoutAttribute::left), at(LayoutAttribute::right), at(LayoutAttribute::width),
              at(LayoutAttribute::centerX), f.origin.x, f.size.width, intrinsic.width, n.origin.x,
              n.size.width);
    solveAxis(at(LayoutAttribute::top), at(LayoutAttribute::bottom), at(LayoutAttribute::height),
              at(LayoutAttribute::centerY), f.origin.y, f.size.height, intrinsic.height, n.origin.y,
              n.size.height);
    // The tolerance keeps floating-point noise from counting as a move, which would keep the pass
    // loop going.
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    if (near(n.origin.x, f.origin.x) && near(n.origin.y, f.origin.y) &&
        near(n.size.width, f.size.width) && near(n.size.height, f.size.height)) {
        return false;
    }
    // Setting the frame of a transformed view would change its bounds by the transform.
    v.setBounds({v.bounds().origin, n.size});
    // The bounds origin is kept and the frame is placed through the centre.
    v.setCenter({n.origin.x + n.size.width / 2, n.origin.y + n.size.height / 2});
    // Returning true tells the caller that siblings depending on this view may need another pass.
    return true;
}

}  // namespace

void View::resolveConstraintsOfSubviews() {
    // Siblings may hang off one another; repeat until nothing moves (bounded for cycles).
    std::vector<std::shared_ptr<View>> constrained;
    for (auto& sub : subviews_) {
        if (!sub->constraints_.empty()) constrained.push_back(sub);
    }
    // At most constrained.size() + 2 passes run. That is enough for a chain of siblings, each
    // hanging off the next, to settle and be confirmed, while a cycle stops instead of looping
    // forever.
    for (size_t pass = 0; pass <= constrained.size() + 1; ++pass) {
        bool moved = false;
        for (auto& sub : constrained)
            moved = resolveOne(*sub, *this) || moved;
        if (!moved) break;
    }
}

}  // namespace kit
