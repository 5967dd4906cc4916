/*
 * Tests the view hierarchy. Frame is derived from bounds, centre and transform, and a 3-D layer
 * transform feeds the 2-D view transform. A scroll offset is the bounds origin, and conversions
 * and hit tests follow it. Other tests cover layout hooks, subview ordering and reparenting,
 * lookup by identifier, tag and type, finding the window, and values attached to a view's
 * lifetime. The last test is the text dump of a tree. Cases that mutate shared views reset them
 * first, so each row starts from the same state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/testing/AppTest.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Transform3D.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace {

using kit::AffineTransform;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::View;

class ViewTreeTest : public kit::testing::AppTest {};

// Compares each component separately within 1e-9, because rotated frames involve square roots and
// never compare exactly.
void expectRectNear(Rect got, Rect want) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-9);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-9);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-9);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-9);
}

// Transforms act about the centre (100, 125), so the box stays centred there. For example, scale
// 1.5 gives 150 x 75 with origin (100 - 75, 125 - 37.5) = (25, 87.5). A quarter turn gives 50 x
// 100 at (75, 75).
TEST_F(ViewTreeTest, FrameIsTheBoundingBoxOfTheTransformedBounds) {
    struct Case {
        const char* name;
        AffineTransform transform;
        Rect frame;
    };
    const double quarter = std::numbers::pi / 2;
    const double eighth = std::numbers::pi / 4;
    const Case cases[] = {
        {"identity", AffineTransform::identity(), {50, 100, 100, 50}},
        {"scale 1.5 about the centre", AffineTransform::makeScale(1.5, 1.5), {25, 87.5, 150, 75}},
        {"mirror keeps the box", AffineTransform::makeScale(-1, 1), {50, 100, 100, 50}},
        {"quarter turn swaps the sides", AffineTransform::makeRotation(quarter), {75, 75, 50, 100}},
        {"translation moves the frame",
         AffineTransform::makeTranslation(10, -5),
         {60, 95, 100, 50}},
        // Each half-extent is (w + h) / 2 x cos 45 degrees = 37.5 x sqrt 2.
        {"eighth turn of a rectangle",
         AffineTransform::makeRotation(eighth),
         {100 - 37.5 * std::sqrt(2.0), 125 - 37.5 * std::sqrt(2.0), 75 * std::sqrt(2.0),
          75 * std::sqrt(2.0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_shared<View>(Rect{50, 100, 100, 50});
        v->setTransform(c.transform);
        expectRectNear(v->frame(), c.frame);
        // Bounds and centre never move under a transform.
        expectRectNear(v->bounds(), {0, 0, 100, 50});
        // Centre is frame origin plus half the untransformed size: (50 + 50, 100 + 25).
        EXPECT_EQ(v->center(), (Point{100, 125}));
    }
}

TEST_F(ViewTreeTest, LayerTransformsIn3DShareTheViewsTransform) {
    using kit::Transform3D;
    auto v = std::make_shared<View>(Rect{0, 0, 200, 100});
    // Scaled by 1.5 in x and y, 1 in z: the 2-D transform reads the same scale.
    v->layer().setTransform(Transform3D::identity().scaled(1.5, 1.5, 1));
    EXPECT_EQ(v->transform(), AffineTransform::makeScale(1.5, 1.5));
    // The view is 200 x 100, scaled 1.5 about (100, 50), so it becomes 300 x 150 at (100 - 150, 50
    // - 75).
    expectRectNear(v->frame(), {-50, -25, 300, 150});
    // A rotation about z matches the 2-D rotation; about x it leaves the plane.
    auto z = Transform3D::makeRotation(0.3, 0, 0, 1);
    // Rotating about the z axis keeps points in the plane, so its affine part matches the 2-D
    // rotation component for component.
    EXPECT_TRUE(z.isAffine());
    AffineTransform r = AffineTransform::makeRotation(0.3);
    EXPECT_NEAR(z.affine().a, r.a, 1e-12);
    EXPECT_NEAR(z.affine().b, r.b, 1e-12);
    EXPECT_NEAR(z.affine().c, r.c, 1e-12);
    EXPECT_FALSE(Transform3D::makeRotation(0.3, 1, 0, 0).isAffine());
    // Concatenation applies the first transform first.
    auto t = Transform3D::concat(Transform3D::makeScale(2, 2, 1),
                                 Transform3D::makeTranslation(10, 0, 0));
    // The scale is applied first, (1, 1) becomes (2, 2), and then the translation gives (12, 2).
    EXPECT_EQ(t.apply({1, 1}), (Point{12, 2}));
    // scaled() also applies its scale before the receiver's translation, which gives the same (12,
    // 2) as the concat above.
    EXPECT_EQ(Transform3D::makeTranslation(10, 0, 0).scaled(2, 2, 1).apply({1, 1}), (Point{12, 2}));
}

TEST_F(ViewTreeTest, ScrollViewOffsetIsItsBoundsOriginAndTellsItsDelegate) {
    struct Recorder : kit::ScrollViewDelegate {
        std::vector<std::string> log;
        void didScroll(kit::ScrollView& s) override {
            log.push_back("scroll " + std::to_string(static_cast<int>(s.contentOffset().y)));
        }
        void willBeginDragging(kit::ScrollView&) override { log.push_back("drag"); }
        void didEndDragging(kit::ScrollView&, bool) override { log.push_back("drop"); }
        void didEndScrollingAnimation(kit::ScrollView&) override { log.push_back("settled"); }
    };
    auto scroll = std::make_shared<kit::ScrollView>(Rect{0, 0, 100, 100});
    auto recorder = std::make_shared<Recorder>();
    scroll->setDelegate(recorder);
    scroll->setContentSize({100, 240});
    auto row = std::make_shared<View>(Rect{0, 120, 100, 40});
    scroll->addSubview(row);
    scroll->setContentOffset({0, 80}, true);
    // Converting into the scroll view yields content coordinates, so the offset does not change
    // the row's (0, 120).
    EXPECT_EQ(row->convertPointTo({0, 0}, scroll.get()), (Point{0, 120}));
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    root->addSubview(scroll);
    // Relative to root, the 80 offset is subtracted: 120 - 80 = 40.
    EXPECT_EQ(row->convertPointTo({0, 0}, root.get()), (Point{0, 40}));
    // The root point y 50 maps to content y 130, which lies inside the row's 120 to 160.
    EXPECT_EQ(root->hitTest({10, 50}), row.get());
    scroll->setContentOffset({0, 80});  // unchanged: no report
    EXPECT_TRUE(scroll->drag({0, -70}));
    advance(kit::ScrollView::scrollAnimationDuration);
    // The log shows one report for the animated set to 80 and none for the repeated value. The
    // drag is bracketed by drag and drop, and "settled" arrives only after the clock advances by
    // the animation duration.
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"scroll 80", "drag", "scroll -70", "drop", "settled"}));
    scroll->setScrollEnabled(false);
    // With scrolling disabled, a drag is refused.
    EXPECT_FALSE(scroll->drag({0, 0}));
}

TEST_F(ViewTreeTest, LayoutHooksRunAfterEachLayoutPass) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    int runs = 0;
    auto token = v->addLayoutHook([&](View& laidOut) {
        EXPECT_EQ(&laidOut, v.get());
        ++runs;
    });
    v->layoutIfNeeded();
    v->layoutIfNeeded();
    v->removeLayoutHook(token);
    v->layoutIfNeeded();
    // Each layoutIfNeeded call ran the hook, including the second, back-to-back call. After
    // removal by token, nothing runs.
    EXPECT_EQ(runs, 2);
}

TEST_F(ViewTreeTest, SettingFrameOrCenterUnderAScaleKeepsTheBoundsInProportion) {
    auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
    v->setTransform(AffineTransform::makeScale(2, 2));
    v->setFrame({0, 0, 100, 60});
    // Under scale 2, a 100 x 60 frame needs 50 x 30 bounds, centred at (50, 30).
    expectRectNear(v->bounds(), {0, 0, 50, 30});
    expectRectNear(v->frame(), {0, 0, 100, 60});
    v->setCenter({200, 200});
    // The new centre (200, 200) minus half of 100 x 60 gives (150, 170).
    expectRectNear(v->frame(), {150, 170, 100, 60});
    v->setTransform(AffineTransform::identity());
    // Removing the scale leaves the 50 x 30 bounds about the same centre, so the origin is (200 -
    // 25, 200 - 15).
    expectRectNear(v->frame(), {175, 185, 50, 30});
}

// Lists subview tags in subviews() order; the tests expect the bottom subview first.
std::vector<int64_t> tags(const View& v) {
    std::vector<int64_t> out;
    for (const auto& s : v.subviews())
        out.push_back(s->tag());
    return out;
}

std::shared_ptr<View> tagged(int64_t tag) {
    auto v = std::make_shared<View>();
    v->setTag(tag);
    return v;
}

TEST_F(ViewTreeTest, SubviewOrderingOperations) {
    auto root = std::make_shared<View>();
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    // Index 0 puts c beneath the existing a and b.
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{3, 1, 2}));
    root->insertSubviewAbove(d, c);
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{3, 4, 1, 2}));
    root->insertSubviewBelow(b, c);  // moving a subview within the same parent
    // b is taken out first and then placed just below c, so the others close up behind it.
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{2, 3, 4, 1}));
    root->insertSubview(a, 99);  // past the end: on top
    // An index past the end clamps to the top, where a already is, so nothing moves.
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{2, 3, 4, 1}));
    root->bringSubviewToFront(b);
    root->sendSubviewToBack(a);
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{1, 3, 4, 2}));

    // Adding to another parent moves it; adding an ancestor is refused.
    auto other = std::make_shared<View>();
    other->addSubview(c);
    // Adding c to another parent first removes it from root.
    EXPECT_EQ(tags(*root), (std::vector<int64_t>{1, 4, 2}));
    EXPECT_EQ(c->superview(), other);
    c->addSubview(other);
    // other is c's own superview, so adding it under c would make a cycle; the call is refused and
    // changes nothing.
    EXPECT_TRUE(c->subviews().empty());
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
    EXPECT_EQ(root->viewWithTag(4), d);
    // Tag lookup covers the remaining tree, and c has left it.
    EXPECT_EQ(root->viewWithTag(3), nullptr);
}

TEST_F(ViewTreeTest, AViewIsFoundByItsIdentifierDepthFirstAndAsItsOwnType) {
    auto root = std::make_shared<View>();
    auto box = std::make_shared<View>();
    auto deep = std::make_shared<kit::Label>();
    auto later = std::make_shared<kit::Label>();
    auto unnamed = std::make_shared<View>();
    root->addSubview(box);
    box->addSubview(deep);
    root->addSubview(later);
    root->addSubview(unnamed);
    box->setAccessibilityIdentifier("box");
    deep->setAccessibilityIdentifier("title");
    later->setAccessibilityIdentifier("title");
    struct Case {
        const char* name;
        std::string identifier;
        std::shared_ptr<View> want;
    };
    const Case cases[] = {
        {"depth first: the nested one before a later sibling", "title", deep},
        {"the root itself", "root", root},
        {"no such view", "missing", nullptr},
        {"the empty identifier names nothing", "", nullptr},
    };
    root->setAccessibilityIdentifier("root");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The search checks the receiver before its subviews and goes depth first, so "title"
        // finds deep inside box before its later sibling.
        EXPECT_EQ(root->viewWithAccessibilityIdentifier(c.identifier), c.want);
    }
    // The search covers only the receiver and its descendants, never ancestors.
    EXPECT_EQ(box->viewWithAccessibilityIdentifier("root"), nullptr) << "not below the box";
    EXPECT_EQ(kit::findView<kit::Label>(*root, "title"), deep);
    // box carries the identifier, but findView also requires the Label type.
    EXPECT_EQ(kit::findView<kit::Label>(*root, "box"), nullptr) << "a view of another type";
    deep->removeFromSuperview();
    EXPECT_EQ(kit::findView<kit::Label>(*root, "title"), later) << "gone with its tree";
}

TEST_F(ViewTreeTest, WindowIsFoundThroughSuperviewsAndLostOnRemoval) {
    auto window = std::make_shared<kit::Window>();
    // A new window starts with a 375 x 667 frame and hidden.
    EXPECT_EQ(window->frame(), (Rect{0, 0, 375, 667}));
    EXPECT_TRUE(window->isHidden());
    auto parent = std::make_shared<View>(), child = std::make_shared<View>();
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    window->addSubview(parent);
    // The window is found by walking superviews, so a grandchild sees it too.
    EXPECT_EQ(child->window(), window.get());
    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewTreeTest, AttachedValuesLiveAndDieWithTheView) {
    auto payload = std::make_shared<int>(7);
    std::weak_ptr<int> watch = payload;
    {
        auto v = std::make_shared<View>();
        v->setAttached("ASSOCIATION_MUTABLE_USER_INFO", payload);
        payload.reset();
        // After reset the view is the payload's only owner, yet the value stays reachable.
        ASSERT_NE(v->attachedAs<std::shared_ptr<int>>("ASSOCIATION_MUTABLE_USER_INFO"), nullptr);
        EXPECT_EQ(**v->attachedAs<std::shared_ptr<int>>("ASSOCIATION_MUTABLE_USER_INFO"), 7);
        // Asking for a different stored type yields nullptr rather than a conversion.
        EXPECT_EQ(v->attachedAs<std::string>("ASSOCIATION_MUTABLE_USER_INFO"), nullptr);
        EXPECT_FALSE(watch.expired());
    }
    // Destroying the view at the block's end releases the attached value.
    EXPECT_TRUE(watch.expired());

    auto v = std::make_shared<View>();
    v->setAttached("a", 1);
    v->setAttached("b", std::string("x"));
    v->removeAllAttached();
    EXPECT_EQ(v->attached("a"), nullptr);
    EXPECT_EQ(v->attached("b"), nullptr);
}

TEST_F(ViewTreeTest, PointConversionFollowsBoundsOriginAndTransforms) {
    auto root = std::make_shared<View>(Rect{0, 0, 400, 400});
    auto scroller = std::make_shared<View>(Rect{100, 100, 200, 200});
    scroller->setBounds({0, 50, 200, 200});  // scrolled down by 50
    auto child = std::make_shared<View>(Rect{10, 60, 20, 20});
    root->addSubview(scroller);
    scroller->addSubview(child);
    // The child's (10, 60) minus the scroller's bounds origin (0, 50) gives (10, 10), and the
    // scroller's frame origin adds (100, 100).
    EXPECT_EQ(child->convertPointTo({0, 0}, root.get()), (Point{110, 110}));
    EXPECT_EQ(child->convertPointFrom({110, 110}, root.get()), (Point{0, 0}));

    auto scaled = std::make_shared<View>(Rect{0, 0, 100, 100});
    scaled->setTransform(AffineTransform::makeScale(2, 2));  // about (50, 50)
    root->addSubview(scaled);
    // Scale 2 about (50, 50) sends the local origin to 50 + 2 x (0 - 50) = -50.
    EXPECT_EQ(scaled->convertPointTo({0, 0}, root.get()), (Point{-50, -50}));
    Point back = scaled->convertPointFrom({150, 150}, root.get());
    // The inverse divides by the scale: 50 + (150 - 50) / 2 = 100. It is compared with a tolerance
    // because the division may not be exact.
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 100, 1e-9);
}

TEST_F(ViewTreeTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto below = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto above = std::make_shared<View>(Rect{0, 0, 50, 50});
    root->addSubview(below);
    root->addSubview(above);
    struct Case {
        const char* name;
        std::function<void()> setup;
        Point point;
        View* want;
    };
    const Case cases[] = {
        {"topmost wins", [] {}, {10, 10}, above.get()},
        {"right edge is outside", [] {}, {50, 10}, below.get()},
        {"hidden skipped", [&] { above->setHidden(true); }, {10, 10}, below.get()},
        {"nearly transparent skipped", [&] { above->setAlpha(0.005); }, {10, 10}, below.get()},
        {"non-interactive skipped",
         [&] { above->setUserInteractionEnabled(false); },
         {10, 10},
         below.get()},
        {"outside the root", [] {}, {100, 100}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setups mutate the shared above view, so every flag is reset before each case.
        above->setHidden(false);
        above->setAlpha(1);
        above->setUserInteractionEnabled(true);
        c.setup();
        // Bounds exclude their right and bottom edges, so x 50 falls outside above, and (100, 100)
        // falls outside root. An alpha of 0.005 counts as transparent.
        EXPECT_EQ(root->hitTest(c.point), c.want);
    }
}

TEST_F(ViewTreeTest, DescribeListsTheTreeWithTextsAndStates) {
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto label = std::make_shared<kit::Label>(Rect{10, 20.5, 100, 17});
    label->setText("你好 world");
    auto hidden = std::make_shared<View>(Rect{0, 0, 1, 1});
    hidden->setHidden(true);
    hidden->setTag(9);
    auto faded = std::make_shared<View>(Rect{0, 0, 2, 2});
    faded->setAlpha(0.25);
    root->addSubview(label);
    root->addSubview(hidden);
    hidden->addSubview(faded);
    // Each depth indents two spaces. A hidden view is still listed with its subviews. Tag, hidden
    // and alpha appear only on the views that set them, and text is quoted. Numbers print without
    // trailing zeros, as in 20.5.
    EXPECT_EQ(kit::describe(*root),
              "View (0,0,320,480)\n"
              "  Label (10,20.5,100,17) text=\"你好 world\"\n"
              "  View (0,0,1,1) tag=9 hidden\n"
              "    View (0,0,2,2) alpha=0.25\n");
}

}  // namespace
