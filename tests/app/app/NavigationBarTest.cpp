/*
 * Tests IWBaseNavigationViewController's rule of hiding the bar for screens whose navigation item
 * is empty. screenWith builds a plain controller and lets a callback fill in its item; titled
 * covers the common case. Each test puts a root screen in a fresh window with showNav, then pushes
 * or pops. It checks both the controller's hidden flag, which changes as soon as the call is made,
 * and the bar view itself after settle(). Further tests cover the back item's action and
 * swipe-back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// A null callback leaves the item untouched, which gives the empty item that hides the bar.
std::shared_ptr<kit::ViewController> screenWith(
    const std::function<void(kit::NavigationItem&)>& item) {
    auto screen = std::make_shared<kit::ViewController>();
    if (item) item(screen->navigationItem());
    return screen;
}

std::shared_ptr<kit::ViewController> titled(const std::string& title) {
    // The title is captured by reference. This holds because screenWith calls the lambda before it
    // returns.
    return screenWith([&](auto& item) { item.setTitle(title); });
}

class NavigationBarTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = std::make_shared<kit::Window>();
        nav = std::make_shared<IWBaseNavigationViewController>();
    }
    void TearDown() override {
        window.reset();
        nav.reset();
        AppTest::TearDown();
    }
    void showNav(std::shared_ptr<kit::ViewController> root) {
        nav->setViewControllers({std::move(root)}, false);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Lets the window finish installing the root before the tests look at the bar.
        runUntilIdle();
    }
    // A second of test time, so each animated push or pop has ended before the bar view is
    // checked.
    void settle() { advance(1s); }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWBaseNavigationViewController> nav;
};

TEST_F(NavigationBarTest, OnlyAnEmptyItemHidesTheBar) {
    struct Case {
        const char* name;
        std::function<void(kit::NavigationItem&)> item;
        bool barHidden;
    };
    // Builds a fresh button on every call, so no two items share one.
    const auto button = [] { return std::make_shared<kit::BarButtonItem>("更多", nullptr); };
    // An empty title string still shows the bar. A back item is the only single piece of item
    // content here that leaves the bar hidden.
    const Case cases[] = {
        {"nothing", nullptr, true},
        {"title only", [](auto& i) { i.setTitle("详情"); }, false},
        {"empty title text", [](auto& i) { i.setTitle(""); }, false},
        {"title view only",
         [](auto& i) {
             i.setTitleView(std::make_shared<kit::View>(kit::Rect{0, 0, 100, 30}));
         },
         false},
        {"left item only", [&](auto& i) { i.setLeftBarButtonItem(button()); }, false},
        {"right item only", [&](auto& i) { i.setRightBarButtonItem(button()); }, false},
        {"back item only", [&](auto& i) { i.setBackBarButtonItem(button()); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pushed over a titled screen, and as the first screen of a fresh controller.
        restart();
        showNav(titled("首页"));
        EXPECT_FALSE(nav->isNavigationBarHidden());
        nav->push(screenWith(c.item), true);
        // The flag follows the pushed screen at once, during the animation. The bar view is only
        // checked after settle().
        EXPECT_EQ(nav->isNavigationBarHidden(), c.barHidden);
        settle();
        EXPECT_EQ(nav->navigationBar()->isHidden(), c.barHidden);

        // restart() separates the two halves, so the second starts with no trace of the first.
        restart();
        showNav(screenWith(c.item));
        settle();
        EXPECT_EQ(nav->isNavigationBarHidden(), c.barHidden);
        EXPECT_EQ(nav->navigationBar()->isHidden(), c.barHidden);
    }
}

TEST_F(NavigationBarTest, GoingBackToATitledScreenShowsTheBarAgain) {
    showNav(titled("首页"));
    auto bare = screenWith(nullptr);
    nav->push(bare, true);
    settle();
    ASSERT_TRUE(nav->navigationBar()->isHidden());

    // A second bare screen keeps it hidden; a titled one brings it back; so does going back.
    nav->push(screenWith(nullptr), true);
    settle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    nav->push(titled("评论"), true);
    settle();
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    // Popping back to the second bare screen hides the bar again.
    nav->pop(true);
    settle();
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    nav->popToRoot(true);
    // popToRoot updates the flag before its animation ends.
    EXPECT_FALSE(nav->isNavigationBarHidden());
    settle();
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    // Once shown again, the bar sits directly below the status bar.
    EXPECT_EQ(nav->navigationBar()->frame().origin.y, kit::NavigationController::statusBarHeight);
}

TEST_F(NavigationBarTest, AScreensBackItemPopsTheScreenAboveIt) {
    auto root = titled("首页");
    auto back = std::make_shared<kit::BarButtonItem>("返回", nullptr);
    root->navigationItem().setBackBarButtonItem(back);
    showNav(root);
    // The root's back item gets an action as soon as the root is shown, before anything is pushed.
    EXPECT_TRUE(back->hasAction());

    auto detail = titled("详情");
    nav->push(detail, true);
    settle();
    ASSERT_TRUE(nav->navigationBar()->showsBackButton());
    // Tapping the back button, which belongs to the root's item, pops the detail screen.
    // topViewController changes right away while the animation is still running.
    EXPECT_TRUE(nav->navigationBar()->tapBackButton());
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(nav->isTransitioning()) << "popped with animation";
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationBarTest, SwipeBackWorksWithTheBarHiddenAndIsRefusedAtTheRoot) {
    showNav(titled("首页"));
    // nav is both its own delegate and the pop gesture's delegate. The swipe-back below depends on
    // this even with the bar hidden.
    ASSERT_EQ(nav->delegate(), nav);
    ASSERT_EQ(nav->interactivePopGestureRecognizer()->delegate(), nav);
    // At the root there is nothing to pop, so the gesture is refused.
    EXPECT_FALSE(nav->performInteractivePop());

    auto bare = screenWith(nullptr);
    nav->push(bare, true);
    settle();
    ASSERT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(nav->performInteractivePop());
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

}  // namespace
}  // namespace jvtest
