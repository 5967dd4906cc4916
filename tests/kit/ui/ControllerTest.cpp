/*
 * Tests view controllers and the application object: lazy view loading, the order of appearance
 * events under navigation pushes and pops, modal presentation and dismissal, the navigation
 * delegate, the interactive pop, the navigation bar's hiding and back button, and application
 * launch, URL handling and window tracking. Screen logs each life-cycle call into the fixture's
 * shared log as name.event, and marks disappearances that come from a dismissal or a pop.
 * ShowRecorder adds the navigation delegate's calls to the same log. Tests call take() before and
 * after advancing the clock by the transition duration, to separate events that happen at once
 * from those that wait for an animation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/image/Image.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace {

using kit::NavigationController;
using kit::ViewController;
using Log = std::vector<std::string>;

// Records its life cycle into a shared log as "<name>.<event>".
class Screen : public ViewController {
public:
    Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override {
        // The suffixes show why the screen is leaving: (dismissed) while its presentation is being
        // dismissed, (popped) while it is leaving its parent.
        log_.push_back(name_ + ".willDisappear" + (isBeingDismissed() ? "(dismissed)" : "") +
                       (isMovingFromParent() ? "(popped)" : ""));
    }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    Log& log_;
};

class ShowRecorder : public kit::NavigationControllerDelegate {
public:
    explicit ShowRecorder(Log& log) : log_(log) {}
    void willShow(NavigationController&, ViewController& c, bool animated) override {
        // A controller with no title is logged as ?.
        log_.push_back("willShow " + c.title().value_or("?") + (animated ? " animated" : ""));
    }
    void didShow(NavigationController&, ViewController& c, bool) override {
        log_.push_back("didShow " + c.title().value_or("?"));
    }

private:
    Log& log_;
};

class ControllerTest : public kit::testing::AppTest {
protected:
    std::shared_ptr<Screen> screen(const std::string& name) {
        auto s = std::make_shared<Screen>(name, log);
        s->setTitle(name);
        return s;
    }
    // A visible window whose root is a navigation controller over `root`.
    std::shared_ptr<NavigationController> showNav(std::shared_ptr<ViewController> root) {
        auto nav = std::make_shared<NavigationController>();
        nav->setViewControllers({std::move(root)}, false);
        window = std::make_shared<kit::Window>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        return nav;
    }
    // Returns the log so far and leaves it empty, so each check sees only the events since the
    // last take.
    Log take() { return std::exchange(log, {}); }

    Log log;
    std::shared_ptr<kit::Window> window;
};

TEST_F(ControllerTest, ViewLoadsOnceOnFirstAccess) {
    auto s = screen("a");
    EXPECT_FALSE(s->isViewLoaded());
    // The first call to view() loads the view and runs viewDidLoad; the second returns the same
    // view without loading it again.
    auto v = s->view();
    EXPECT_EQ(s->view(), v);
    EXPECT_EQ(take(), Log{"a.load"});
    EXPECT_EQ(v->frame(), (kit::Rect{0, 0, 375, 667}));
}

TEST_F(ControllerTest, AppearanceOrderForPushAndPop) {
    auto a = screen("a");
    auto nav = showNav(a);
    // Showing the window makes the root load and appear fully at once, with no transition to wait
    // for.
    EXPECT_EQ(take(), (Log{"a.load", "a.willAppear", "a.didAppear"}));

    struct Step {
        const char* name;
        std::function<void()> act;
        Log atOnce;
        Log afterTransition;
    };
    auto b = screen("b");
    auto c = screen("c");
    // Each step lists the events logged during the call and those logged only after the transition
    // duration; an unanimated step logs everything at once.
    const Step steps[] = {
        {"push animated",
         [&] { nav->push(b, true); },
         {"b.load", "a.willDisappear", "b.willAppear"},
         {"a.didDisappear", "b.didAppear"}},
        {"push plain",
         [&] { nav->push(c, false); },
         {"c.load", "b.willDisappear", "c.willAppear", "b.didDisappear", "c.didAppear"},
         {}},
        {"pop animated",
         [&] { EXPECT_EQ(nav->pop(true), c); },
         {"c.willDisappear(popped)", "b.willAppear"},
         {"c.didDisappear", "b.didAppear"}},
        {"pop to root skips the middle",
         [&] {
             // The stack is a, b, c again; popToRoot returns the removed controllers bottom first,
             // and only the top one, c, is told it disappears, while b gets no events.
             nav->push(c, false);
             take();
             EXPECT_EQ(nav->popToRoot(true), (std::vector<std::shared_ptr<ViewController>>{b, c}));
         },
         {"c.willDisappear(popped)", "a.willAppear"},
         {"c.didDisappear", "a.didAppear"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(take(), s.atOnce);
        advance(ViewController::transitionDuration);
        EXPECT_EQ(take(), s.afterTransition);
    }
    // Only a is left: b is detached from nav, c's view has left the hierarchy and a's view is back
    // in the navigation view.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(a->navigationController(), nav);
    // Only the top screen's view is in the navigation view.
    EXPECT_EQ(c->view()->superview(), nullptr);
    EXPECT_EQ(a->view()->superview(), nav->view());
}

TEST_F(ControllerTest, AStartedTransitionFinishesBeforeTheNextBegins) {
    auto nav = showNav(screen("a"));
    auto b = screen("b");
    take();
    nav->push(b, true);
    EXPECT_TRUE(nav->isTransitioning());
    // A pop requested during the push first finishes the push at once, logging its did events,
    // then begins the pop, so only the pop waits on the clock.
    nav->pop(true);
    EXPECT_EQ(take(), (Log{"b.load", "a.willDisappear", "b.willAppear", "a.didDisappear",
                           "b.didAppear", "b.willDisappear(popped)", "a.willAppear"}));
    advance(ViewController::transitionDuration);
    EXPECT_EQ(take(), (Log{"b.didDisappear", "a.didAppear"}));
    EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(ControllerTest, PresentAndDismissTellBothSidesAndRunCompletions) {
    auto a = screen("a");
    auto nav = showNav(a);
    auto m = screen("m");
    take();
    bool presented = false, dismissed = false;
    // Presenting from a child presents from its outermost container.
    EXPECT_TRUE(a->present(m, true, [&] { presented = true; }));
    // The presentation is recorded on nav, not on a, and the completion waits for the transition.
    EXPECT_EQ(nav->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), nav);
    EXPECT_TRUE(m->isBeingPresented());
    EXPECT_EQ(take(), (Log{"m.load", "a.willDisappear", "m.willAppear"}));
    EXPECT_FALSE(presented);
    advance(ViewController::transitionDuration);
    EXPECT_EQ(take(), (Log{"a.didDisappear", "m.didAppear"}));
    EXPECT_TRUE(presented);
    // After the transition, the presented view is in the window.
    EXPECT_EQ(m->view()->window(), window.get());

    // A second presentation from the same container is refused.
    EXPECT_FALSE(a->present(screen("x"), false));

    // Dismissal runs from the presented controller and logs (dismissed); when it ends, both sides
    // drop their links and m's view leaves the hierarchy.
    m->dismiss(true, [&] { dismissed = true; });
    EXPECT_EQ(take(), (Log{"m.willDisappear(dismissed)", "a.willAppear"}));
    advance(ViewController::transitionDuration);
    EXPECT_EQ(take(), (Log{"m.didDisappear", "a.didAppear"}));
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m->presentingViewController(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
}

TEST_F(ControllerTest, PresentingOverAPresentedControllerIsNotItsDismissal) {
    auto nav = showNav(screen("a"));
    auto authNav = std::make_shared<NavigationController>();
    auto signIn = screen("signIn");
    authNav->setViewControllers({signIn}, false);
    nav->present(authNav, false);
    take();
    // A screen inside the presented navigation presents over it (a social login).
    auto social = screen("social");
    EXPECT_TRUE(signIn->present(social, false));
    // The presenter is authNav, the outermost container of signIn, not signIn itself.
    EXPECT_EQ(social->presentingViewController(), authNav);
    EXPECT_EQ(take(), (Log{"social.load", "signIn.willDisappear", "social.willAppear",
                           "signIn.didDisappear", "social.didAppear"}));
    social->dismiss(false);
    take();
    // The sign-in screen dismisses its own navigation: the presentation it is in.
    signIn->dismiss(false);
    // Dismissing authNav brings a back; signIn is not marked (dismissed), because the controller
    // being dismissed is authNav, not signIn.
    EXPECT_EQ(take(),
              (Log{"signIn.willDisappear", "a.willAppear", "signIn.didDisappear", "a.didAppear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, DelegateHearsWillShowForTheRootAndEveryTransition) {
    auto nav = std::make_shared<NavigationController>();
    auto recorder = std::make_shared<ShowRecorder>(log);
    nav->setDelegate(recorder);
    nav->setViewControllers({screen("a")}, false);
    window = std::make_shared<kit::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // For the root, willShow follows the root's willAppear and didShow follows its didAppear; the
    // push keeps the same order and adds animated.
    EXPECT_EQ(take(), (Log{"a.load", "a.willAppear", "willShow a", "a.didAppear", "didShow a"}));
    nav->push(screen("b"), true);
    advance(ViewController::transitionDuration);
    EXPECT_EQ(take(), (Log{"b.load", "a.willDisappear", "b.willAppear", "willShow b animated",
                           "a.didDisappear", "b.didAppear", "didShow b"}));
}

TEST_F(ControllerTest, InteractivePopIsRefusedAtTheRootAndWhenTheDelegateDeclines) {
    struct Declines : kit::GestureRecognizerDelegate {
        bool gestureRecognizerShouldBegin(kit::GestureRecognizer&) override { return false; }
    };
    auto nav = showNav(screen("a"));
    // At the root there is nothing to pop, so the gesture is refused.
    EXPECT_FALSE(nav->performInteractivePop());
    nav->push(screen("b"), false);
    auto declines = std::make_shared<Declines>();
    nav->interactivePopGestureRecognizer()->setDelegate(declines);
    // A delegate whose gestureRecognizerShouldBegin returns false blocks the pop; clearing the
    // delegate lets the pop through.
    EXPECT_FALSE(nav->performInteractivePop());
    nav->interactivePopGestureRecognizer()->setDelegate({});
    EXPECT_TRUE(nav->performInteractivePop());
    advance(ViewController::transitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, BarHidesAndShowsWithAnAnimatedSlide) {
    auto nav = showNav(screen("a"));
    auto bar = nav->navigationBar();
    // The bar sits below the top 20 points, 44 points high across the full 375-point width.
    EXPECT_EQ(bar->frame(), (kit::Rect{0, 20, 375, 44}));
    nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // An animated hide reports hidden at once, but the bar keeps showing while a position
    // animation slides it; only when that ends is the bar hidden and its frame put back.
    EXPECT_NE(bar->layer().animationForKey("position"), nullptr);
    advance(kit::Duration(NavigationController::barAnimationDuration));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->frame(), (kit::Rect{0, 20, 375, 44}));

    // Shown again before a hide has finished: the bar stays.
    nav->setNavigationBarHidden(false, true);
    EXPECT_FALSE(bar->isHidden());
    // A hide followed at once by a show: a full second later the bar is still shown, in its usual
    // place.
    nav->setNavigationBarHidden(true, true);
    nav->setNavigationBarHidden(false, true);
    advance(1s);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame(), (kit::Rect{0, 20, 375, 44}));

    // An unanimated hide takes effect at once and adds no animation.
    nav->setNavigationBarHidden(true, false);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->layer().animationKeys().empty());
}

TEST_F(ControllerTest, BackButtonUsesThePreviousItemsBackActionOrPops) {
    auto a = screen("a");
    auto nav = showNav(a);
    // With only the root on the stack there is no back button, so the tap does nothing and returns
    // false.
    EXPECT_FALSE(nav->navigationBar()->tapBackButton());
    nav->push(screen("b"), false);
    EXPECT_TRUE(nav->navigationBar()->showsBackButton());
    EXPECT_EQ(nav->navigationBar()->title(), "b");
    int custom = 0;
    // The back button comes from the previous item, a's, not from b's; its action replaces the
    // pop, so the stack stays at two.
    a->navigationItem().setBackBarButtonItem(
        std::make_shared<kit::BarButtonItem>("返回", [&](kit::BarButtonItem&) { ++custom; }));
    EXPECT_TRUE(nav->navigationBar()->tapBackButton());
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    a->navigationItem().setBackBarButtonItem(nullptr);
    // With a's back item cleared, the tap pops as usual.
    EXPECT_TRUE(nav->navigationBar()->tapBackButton());
    advance(ViewController::transitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, BarDescribesWhatEachButtonShows) {
    auto a = screen("a");
    auto nav = showNav(a);
    // Makes a bar button item and lets the lambda set it up, so each expected description comes
    // from a single setting.
    auto item = [](auto setUp) {
        auto i = std::make_shared<kit::BarButtonItem>();
        setUp(*i);
        return i;
    };
    auto image = std::make_shared<kit::Image>(4, 4);
    image->setName("plus");
    a->navigationItem().setLeftBarButtonItems(
        {item([](kit::BarButtonItem& i) { i.setTitle("编辑"); }),
         item([](kit::BarButtonItem&) {})});
    a->navigationItem().setRightBarButtonItems(
        {item([&](kit::BarButtonItem& i) { i.setImage(image); }), item([](kit::BarButtonItem& i) {
             auto label = std::make_shared<kit::Label>();
             label->setText("3");
             i.setCustomView(label);
         })});
    // Items are described in order, separated by |: a title in quotes, (nothing shown) for an item
    // with no title, image or view, the image's name, and a custom view's own description.
    EXPECT_EQ(kit::describe(*nav->navigationBar()),
              "NavigationBar (0,20,375,44) title=\"a\" left=[\"编辑\" | (nothing shown)] "
              "right=[image=plus | Label text=\"3\"]\n");
}

TEST_F(ControllerTest, NavigationItemTitleAbsentDiffersFromEmpty) {
    kit::NavigationItem item;
    // An unset title is absent, while an empty one is present and empty.
    EXPECT_FALSE(item.title().has_value());
    item.setTitle("");
    ASSERT_TRUE(item.title().has_value());
    EXPECT_EQ(*item.title(), "");
    auto s = screen("x");
    // Clearing a controller's title to nullopt also clears its navigation item's title.
    s->setTitle(std::nullopt);
    EXPECT_FALSE(s->navigationItem().title().has_value());
}

TEST_F(ControllerTest, ApplicationTracksWindowsAndHandsOffUrls) {
    struct Delegate : kit::ApplicationDelegate {
        Log& log;
        explicit Delegate(Log& l) : log(l) {}
        bool openURL(kit::Application&, const std::string& url, const std::string&) override {
            log.push_back("open " + url);
            // Accepts only URLs that start with wx; rfind at position 0 tests for the prefix.
            return url.rfind("wx", 0) == 0;
        }
        void willResignActive(kit::Application&) override { log.push_back("resign"); }
        void didBecomeActive(kit::Application&) override { log.push_back("active"); }
    };
    auto& app = kit::Application::shared();
    app.setDelegate(std::make_shared<Delegate>(log));
    auto& center = kit::NotificationCenter::defaultCenter();
    auto token =
        center.addObserver(kit::Application::didBecomeActiveNotification, &app,
                           [&](const kit::Notification&) { log.push_back("notice active"); });
    auto resign =
        center.addObserver(kit::Application::willResignActiveNotification, &app,
                           [&](const kit::Notification&) { log.push_back("notice resign"); });
    // Launching makes the app active, and the delegate's call is logged before the notification's.
    EXPECT_TRUE(app.launch());
    EXPECT_TRUE(app.handleOpenURL("wx1234://oauth"));
    EXPECT_FALSE(app.handleOpenURL("https://example.com/"));
    app.resignActive();
    // Removing the token stops the active notice, so the final becomeActive logs only the
    // delegate's call.
    token.remove();
    app.becomeActive();
    EXPECT_EQ(take(), (Log{"active", "notice active", "open wx1234://oauth",
                           "open https://example.com/", "resign", "notice resign", "active"}));

    auto w = std::make_shared<kit::Window>();
    // A new window is not tracked until it is made key and visible.
    EXPECT_TRUE(app.windows().empty());
    w->makeKeyAndVisible();
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<kit::Window>>{w}));
    EXPECT_TRUE(w->isKeyWindow());
    // openURL accepts a URL that has a scheme and records it; a string without one is refused and
    // not recorded.
    EXPECT_TRUE(app.openURL("tel:10086"));
    EXPECT_FALSE(app.openURL("no scheme"));
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"tel:10086"});
}

TEST_F(ControllerTest, LaunchShowsTheMainStoryboardsFirstSceneInAWindow) {
    struct Delegate : kit::ApplicationDelegate {
        Log& log;
        explicit Delegate(Log& l) : log(l) {}
        bool didFinishLaunching(kit::Application&) override {
            log.push_back(window() && window()->isHidden() ? "launch with hidden window"
                                                           : "launch without window");
            return true;
        }
    };
    auto delegate = std::make_shared<Delegate>(log);
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    constexpr kit::SceneId kFirstScene{"first"};
    // With a Main storyboard and an initial scene defined, launch builds that scene into a window.
    kit::Storyboard::define("Main")
        ->addScene(kFirstScene, [this] { return screen("first"); })
        .setInitialScene(kFirstScene);
    EXPECT_TRUE(app.launch());
    // The scene loads before didFinishLaunching, while the window exists but is still hidden; the
    // scene appears only after the delegate returns true.
    EXPECT_EQ(take(), (Log{"first.load", "launch with hidden window", "first.willAppear",
                           "first.didAppear"}));
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    // The window's root is the controller made for the initial scene.
    EXPECT_EQ(delegate->window()->rootViewController()->sceneIdentifier(), kFirstScene);
    EXPECT_TRUE(app.isActive());
}

TEST_F(ControllerTest, LaunchWithoutAMainStoryboardLeavesTheWindowToTheDelegate) {
    auto delegate = std::make_shared<kit::ApplicationDelegate>();
    kit::Application::shared().setDelegate(delegate);
    // With a plain ApplicationDelegate and no Main storyboard, launch still succeeds but creates
    // no window.
    EXPECT_TRUE(kit::Application::shared().launch());
    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_TRUE(kit::Application::shared().windows().empty());
}

}  // namespace
