/*
 * Checks that restating a label's constraints or font with the same values schedules no further
 * layout pass, while a real change schedules exactly the pass it needs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kit/testing/AppTest.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace {

// Code that restates a view's constraints or font on every layout pass (a placeholder that
// follows its text view) must not keep the window laying out forever.
class ConstraintRelayoutTest : public kit::testing::AppTest {};

TEST_F(ConstraintRelayoutTest, OnlyARealChangeAsksForAnotherPass) {
    auto window = std::make_shared<kit::Window>();
    window->makeKeyAndVisible();
    auto label = std::make_shared<kit::Label>();
    window->addSubview(label);
    // pin builds a constraint block for a given top; top is captured by value so each block keeps
    // its own number, and the left edge always sits 5 points from the window.
    auto pin = [&](double top) {
        return [&, top](kit::ConstraintMaker& make) {
            make.top().equalTo(top);
            make.left().equalTo(window->leftAnchor()).offset(5);
        };
    };
    label->makeConstraints(pin(8));
    runUntilIdle();
    ASSERT_EQ(loop().pendingTaskCount(), 0u);

    struct Case {
        const char* name;
        std::function<void()> change;
        bool asksForLayout;
    };
    const Case cases[] = {
        {"the same constraints remade", [&] { label->remakeConstraints(pin(8)); }, false},
        {"the same constants updated", [&] { label->updateConstraints(pin(8)); }, false},
        {"the same font", [&] { label->setFont(label->font()); }, false},
        {"another constant", [&] { label->updateConstraints(pin(9)); }, true},
        {"remade with another constant", [&] { label->remakeConstraints(pin(10)); }, true},
        {"another font", [&] { label->setFont(kit::Font::systemFont(30)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // A pending task after the change means a layout pass was requested.
        EXPECT_EQ(loop().pendingTaskCount() > 0, c.asksForLayout);
        runUntilIdle();
    }
    // The last constraint change pinned the top at 10, and the font change after it leaves that
    // position in place.
    EXPECT_DOUBLE_EQ(label->frame().minY(), 10);
}

}  // namespace
