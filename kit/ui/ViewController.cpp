/*
 * Implements the controller's lazy view loading, its containment tree, its appearance state
 * machine, modal presentation and storyboard segues. Parents hold children strongly and children
 * hold parents weakly; a presenter holds what it presents strongly, and the presented controller
 * points back weakly. Each appearance change is a begin call followed later by an end call, which
 * walk down through appearanceChildren(). Animated presentation and dismissal split that pair
 * across transitionDuration on the main run loop. Presentation state lives on the outermost
 * container.
 */
#include "kit/ui/ViewController.h"

#include <algorithm>

#include "kit/runtime/MainThread.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

namespace kit {

ViewController::~ViewController() = default;

// loadView() may leave view_ null, so a plain screen-sized view is used instead. Because view_ is
// set before viewDidLoad() runs, a call to view() from inside viewDidLoad() returns it and does
// not load again.
std::shared_ptr<View> ViewController::view() {
    KIT_ASSERT_MAIN_THREAD();
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    view_ = std::make_shared<View>(Screen::main().bounds());
}

void ViewController::setTitle(std::optional<std::string> title) {
    KIT_ASSERT_MAIN_THREAD();
    title_ = title;
    navigationItem_.setTitle(std::move(title));
}

// Containment

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    KIT_ASSERT_MAIN_THREAD();
    // A null child or this controller itself is refused.
    if (!child || child.get() == this) return;
    // Detaching first keeps the child in exactly one children_ list. Re-adding a current child
    // moves it to the end.
    child->removeFromParent();
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
    KIT_ASSERT_MAIN_THREAD();
    auto p = parent();
    if (!p) return;
    // Erasing from the parent's list may drop the last owner of this controller; keep stops it
    // from being destroyed before parent_ is reset.
    auto keep = shared_from_this();
    std::erase_if(p->children_, [&](const auto& c) { return c.get() == this; });
    parent_.reset();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent, so a NavigationController never finds itself.
    for (auto p = parent(); p; p = p->parent()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::outermost() {
    auto c = shared_from_this();
    while (auto p = c->parent())
        c = p;
    return c;
}

// Appearance

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    if (appearing) {
        // A second begin in the same direction is ignored. view() loads the view before
        // viewWillAppear() can touch it.
        if (appearance_ == AppearanceState::appeared || appearance_ == AppearanceState::appearing) {
            return;
        }
        view();
        appearance_ = AppearanceState::appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::disappeared ||
            appearance_ == AppearanceState::disappearing) {
            return;
        }
        appearance_ = AppearanceState::disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children are told after this controller's own will-callback, and the container hook runs
    // last.
    for (auto& child : appearanceChildren()) {
        child->beginAppearanceTransition(appearing, animated);
    }
    willBeginAppearance(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    KIT_ASSERT_MAIN_THREAD();
    bool animated = transitionAnimated_;
    // An end with no begin in progress does nothing and does not reach the children. The animated
    // flag comes from the matching begin.
    if (appearance_ == AppearanceState::appearing) {
        appearance_ = AppearanceState::appeared;
        viewDidAppear(animated);
    } else if (appearance_ == AppearanceState::disappearing) {
        appearance_ = AppearanceState::disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    for (auto& child : appearanceChildren())
        child->endAppearanceTransition();
    didEndAppearance(appearance_ == AppearanceState::appeared, animated);
}

// Presentation

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    const ViewController* c = this;
    // A presentation is recorded on the outermost container, so a child answers through its root.
    while (auto p = c->parent())
        c = p.get();
    return c->presenting_.lock();
}

bool ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    KIT_ASSERT_MAIN_THREAD();
    // A controller that is already presented, or is inside a container, cannot be presented.
    if (!controller || controller->presenting_.lock() || controller->parent()) return false;
    auto presenter = outermost();
    if (presenter->presented_ || controller == presenter) return false;
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;
    auto v = controller->view();
    bool fullScreen = controller->modalStyle_ == ModalPresentationStyle::fullScreen;
    // Only a fullScreen presentation makes the presenter disappear; overFullScreen leaves it
    // alone.
    if (fullScreen) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // The presented view joins the presenter's window at full size only when the presenter's view
    // is in a window.
    if (Window* w = presenter->view()->window()) {
        v->setFrame(w->bounds());
        w->addSubview(v);
    }
    if (animated) {
        // The captured shared pointers keep both controllers alive until the delayed finish runs.
        RunLoop::main().postDelayed(transitionDuration, [presenter, controller, fullScreen,
                                                         completion = std::move(completion)] {
            presenter->finishPresentation(controller, fullScreen, true, completion);
        });
    } else {
        presenter->finishPresentation(controller, fullScreen, false, std::move(completion));
    }
    return true;
}

void ViewController::finishPresentation(std::shared_ptr<ViewController> presented, bool fullScreen,
                                        bool animated, std::function<void()> completion) {
    (void)animated;
    // Ends the presenter's transition only if present() began one.
    if (fullScreen) endAppearanceTransition();
    presented->endAppearanceTransition();
    presented->beingPresented_ = false;
    if (completion) completion();
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    KIT_ASSERT_MAIN_THREAD();
    std::shared_ptr<ViewController> presenter;
    // Example: controller C sits inside container N, which P presented. C and N present nothing,
    // so the presenter becomes P.
    if (presented_) {
        presenter = shared_from_this();
    } else if (auto top = outermost(); top->presented_) {
        presenter = top;
    } else {
        presenter = top->presenting_.lock();
    }
    if (!presenter || !presenter->presented_) return;
    auto presented = presenter->presented_;
    // Blocks a second dismiss while an animated one is waiting to finish.
    if (presented->beingDismissed_) return;
    presented->beingDismissed_ = true;
    bool fullScreen = presented->modalStyle_ == ModalPresentationStyle::fullScreen;
    // Everything presented above goes too; only what is on screen is told.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = presented; c; c = c->presented_)
        chain.push_back(c);
    // The topmost presented controller is told first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beginAppearanceTransition(false, animated);
    }
    if (fullScreen) presenter->beginAppearanceTransition(true, animated);
    if (animated) {
        RunLoop::main().postDelayed(transitionDuration, [presenter, presented, fullScreen,
                                                         completion = std::move(completion)] {
            presenter->finishDismissal(presented, fullScreen, true, completion);
        });
    } else {
        presenter->finishDismissal(presented, fullScreen, false, std::move(completion));
    }
}

void ViewController::finishDismissal(std::shared_ptr<ViewController> presented, bool fullScreen,
                                     bool animated, std::function<void()> completion) {
    (void)animated;
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = presented; c; c = c->presented_)
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto& c = *it;
        // Top down, each view leaves the window and each link up and down the chain is cut.
        if (c->isViewLoaded()) c->view()->removeFromSuperview();
        c->endAppearanceTransition();
        c->presented_.reset();
        c->presenting_.reset();
    }
    // The loop reset presented's own links but not the presenter's presented_. That is cleared
    // only if it still names the same controller.
    if (presented_ == presented) presented_.reset();
    presented->beingDismissed_ = false;
    if (fullScreen) endAppearanceTransition();
    if (completion) completion();
}

// Segues

bool ViewController::shouldPerformSegue(SegueId, const std::any&) {
    return true;
}

void ViewController::prepareForSegue(Segue&, const std::any&) {}

bool ViewController::performSegue(SegueId identifier, const std::any& sender) {
    KIT_ASSERT_MAIN_THREAD();
    // Returns false without a storyboard or when the storyboard makes no segue. prepareForSegue()
    // always runs before perform().
    if (!storyboard_) return false;
    auto segue = storyboard_->makeSegue(shared_from_this(), identifier);
    if (!segue) return false;
    prepareForSegue(*segue, sender);
    segue->perform();
    return true;
}

bool ViewController::triggerSegue(SegueId identifier, const std::any& sender) {
    KIT_ASSERT_MAIN_THREAD();
    if (!shouldPerformSegue(identifier, sender)) return false;
    return performSegue(identifier, sender);
}

}  // namespace kit
