#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class View;

enum class LayoutAttribute { left, right, top, bottom, width, height, centerX, centerY };

// One attribute of one view, as the right-hand side of a constraint: view->attribute(...).
struct LayoutAnchor {
    std::weak_ptr<View> view;
    LayoutAttribute attribute;
};

// first = second * multiplier + constant. Without a second view a position attribute is
// measured from the superview's top-left corner and a size attribute is the constant itself.
struct Constraint {
    LayoutAttribute first;
    std::weak_ptr<View> secondView;
    std::optional<LayoutAttribute> secondAttribute;
    double multiplier = 1;
    double constant = 0;
};

class ConstraintMaker;

// The attributes one make.xxx() line names, with the chainable right-hand side.
class ConstraintItem {
public:
    ConstraintItem& equalTo(const std::shared_ptr<View>& view);  // the same attributes
    ConstraintItem& equalTo(const LayoutAnchor& anchor);
    ConstraintItem& equalTo(double value);
    ConstraintItem& equalTo(Size size);    // size()
    ConstraintItem& equalTo(Point point);  // center(): offsets from the superview's centre
    ConstraintItem& offset(double value);  // added to every constant
    ConstraintItem& inset(double value);   // inward: left/top +, right/bottom -
    ConstraintItem& insets(EdgeInsets insets);
    ConstraintItem& multipliedBy(double factor);

private:
    friend class ConstraintMaker;
    ConstraintItem(ConstraintMaker* maker, std::vector<LayoutAttribute> attributes)
        : maker_(maker), attributes_(std::move(attributes)) {}
    std::vector<Constraint*> entries();
    ConstraintMaker* maker_;
    std::vector<LayoutAttribute> attributes_;
    std::vector<size_t> indices_;
};

// The builder handed to View::makeConstraints and friends.
class ConstraintMaker {
public:
    ConstraintItem& left() { return add({LayoutAttribute::left}); }
    ConstraintItem& leading() { return left(); }
    ConstraintItem& right() { return add({LayoutAttribute::right}); }
    ConstraintItem& trailing() { return right(); }
    ConstraintItem& top() { return add({LayoutAttribute::top}); }
    ConstraintItem& bottom() { return add({LayoutAttribute::bottom}); }
    ConstraintItem& width() { return add({LayoutAttribute::width}); }
    ConstraintItem& height() { return add({LayoutAttribute::height}); }
    ConstraintItem& centerX() { return add({LayoutAttribute::centerX}); }
    ConstraintItem& centerY() { return add({LayoutAttribute::centerY}); }
    ConstraintItem& edges() {
        return add({LayoutAttribute::top, LayoutAttribute::left, LayoutAttribute::bottom,
                    LayoutAttribute::right});
    }
    ConstraintItem& size() { return add({LayoutAttribute::width, LayoutAttribute::height}); }
    ConstraintItem& center() { return add({LayoutAttribute::centerX, LayoutAttribute::centerY}); }

    std::vector<Constraint> constraints() const { return constraints_; }

private:
    friend class ConstraintItem;
    ConstraintItem& add(std::vector<LayoutAttribute> attributes);
    std::vector<Constraint> constraints_;
    std::vector<std::unique_ptr<ConstraintItem>> items_;
};

}  // namespace kit
