/*
 * Implements the navigation bar's description and back button, and the navigation controller's
 * stack. Every push, pop and stack replacement goes through replaceStack. It diffs the old and new
 * stacks, reparents controllers, places the new top's view under the bar, updates the bar and
 * starts appearance transitions. An animated change on screen defers its finish to a run loop
 * timer of transitionDuration. Any later change completes a pending finish first. The bar is
 * created lazily and refers back weakly, and the controller's own view lays the top view and the
 * bar out to its bounds.
 */
#include "kit/ui/NavigationController.h"

#include <algorithm>

#include "kit/runtime/MainThread.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ImageInfo.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

// The navigation controller's own view: keeps the top screen's view and the bar sized to it.
class NavigationView : public View {
public:
    using View::View;
    std::weak_ptr<NavigationController> nav;
    // Each pass fills the bounds with the top screen's view if it is loaded. It stretches the bar
    // to full width at barHeight and keeps the bar's vertical offset, so a bar sliding away is not
    // moved back.
    void layoutSubviews() override {
        View::layoutSubviews();
        auto n = nav.lock();
        // Once the controller is gone only the base layout runs.
        if (!n) return;
        Rect b = bounds();
        if (auto top = n->topViewController(); top && top->isViewLoaded()) {
            top->view()->setFrame({0, 0, b.size.width, b.size.height});
        }
        auto bar = n->navigationBar();
        Rect f = bar->frame();
        bar->setFrame({0, f.origin.y, b.size.width, NavigationController::barHeight});
    }
};

}  // namespace

// NavigationBar

namespace {

// What a bar button shows: its custom view, else its image, else its title. An item with none
// of them has nothing a user could tap, and says so.
std::string describeItem(const BarButtonItem& item) {
    // A custom view is described by its type name followed by its own details, joined by spaces.
    if (auto view = item.customView()) {
        std::string text = view->typeName();
        std::vector<std::string> details;
        view->describeDetails(details);
        for (const auto& d : details)
            text += " " + d;
        return text;
    }
    if (auto image = item.image()) return "image=" + imageNameOf(image.get());
    if (auto title = item.title()) return "\"" + *title + "\"";
    return "(nothing shown)";
}

}  // namespace

void NavigationBar::describeDetails(std::vector<std::string>& out) const {
    if (title_) out.push_back("title=" + describeQuoted(*title_));
    if (showsBack_) out.push_back("back");
    auto nav = nav_.lock();
    // Without a controller or a top screen only the title and the back marker are listed.
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) return;
    auto side = [&](const char* name, const std::vector<std::shared_ptr<BarButtonItem>>& items) {
        if (items.empty()) return;
        std::string text = std::string(name) + "=[";
        for (size_t i = 0; i < items.size(); ++i)
            text += (i ? " | " : "") + describeItem(*items[i]);
        out.push_back(text + "]");
    };
    side("left", top->navigationItem().leftBarButtonItems());
    side("right", top->navigationItem().rightBarButtonItems());
}

bool NavigationBar::tapBackButton() {
    auto nav = nav_.lock();
    // Needs a live controller and a shown back button; updateBar sets showsBack_.
    if (!nav || !showsBack_) return false;
    const auto& stack = nav->viewControllers();
    if (stack.size() < 2) return false;
    // The back item belongs to the screen the button returns to, the one below the top. For a
    // stack A, B, C it is B's item.
    auto back = stack[stack.size() - 2]->navigationItem().backBarButtonItem();
    // An item with an action decides the result, and the stack is not popped.
    if (back && back->hasAction()) return back->tap();
    nav->pop(true);
    return true;
}

// NavigationController

NavigationController::NavigationController() {
    // Attached to the view in loadView. performInteractivePop asks it before popping.
    popRecognizer_ = std::make_shared<GestureRecognizer>();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    // Made on first use, screen-wide and just below the status bar; later calls return the same
    // bar. shared_from_this requires the controller to be owned by a shared_ptr by then.
    if (!bar_) {
        double w = Screen::main().bounds().size.width;
        bar_ = std::make_shared<NavigationBar>(Rect{0, statusBarHeight, w, barHeight});
        bar_->nav_ = std::static_pointer_cast<NavigationController>(shared_from_this());
    }
    return bar_;
}

void NavigationController::loadView() {
    auto v = std::make_shared<NavigationView>(Screen::main().bounds());
    v->nav = std::static_pointer_cast<NavigationController>(shared_from_this());
    setView(v);
    // The bar is added before the top view, so placeChildView can insert that view below it. Its
    // hidden state is copied, because setNavigationBarHidden may have run before the view existed.
    auto bar = navigationBar();
    bar->setHidden(barHidden_);
    v->addSubview(bar);
    v->addGestureRecognizer(popRecognizer_);
    if (auto top = topViewController()) placeChildView(top);
    updateBar();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    // A presented controller counts as visible in place of the top of the stack.
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    // Only the top screen takes part in this controller's appearance transitions.
    if (auto top = topViewController()) return {top};
    return {};
}

bool NavigationController::onScreen() const {
    return appearanceState() == AppearanceState::appeared ||
           appearanceState() == AppearanceState::appearing;
}

void NavigationController::willBeginAppearance(bool appearing, bool animated) {
    auto top = topViewController();
    // shownTop_ keeps the delegate from hearing willShow again for a top it was already told
    // about. One case is the controller reappearing with the same top.
    if (!appearing || !top || shownTop_.lock() == top) return;
    if (auto d = delegate()) d->willShow(*this, *top, animated);
}

void NavigationController::didEndAppearance(bool appeared, bool animated) {
    auto top = topViewController();
    // Same guard as willBeginAppearance; the top is remembered here, so the next appearance with
    // it stays silent.
    if (!appeared || !top || shownTop_.lock() == top) return;
    shownTop_ = top;
    if (auto d = delegate()) d->didShow(*this, *top, animated);
}

void NavigationController::placeChildView(const std::shared_ptr<ViewController>& controller) {
    // Without a loaded view nothing is placed; loadView places the top later.
    if (!isViewLoaded()) return;
    auto v = controller->view();
    Rect b = view()->bounds();
    v->setFrame({0, 0, b.size.width, b.size.height});
    // Under the bar, above the screen it covers.
    view()->insertSubviewBelow(v, navigationBar());
}

void NavigationController::updateBar() {
    auto bar = navigationBar();
    auto top = topViewController();
    bar->title_ = top ? top->navigationItem().title() : std::nullopt;
    // The back button shows only with at least two screens, a top that does not hide it, and no
    // left items on the top.
    bar->showsBack_ = stack_.size() > 1 && top && !top->navigationItem().hidesBackButton() &&
                      top->navigationItem().leftBarButtonItems().empty();
}

void NavigationController::finishPendingTransition() {
    // A zero timer means no transition is pending.
    if (!pendingTimer_) return;
    // Cancels the timer and runs the finish now, so the earlier transition's views and callbacks
    // settle before the next change starts.
    RunLoop::main().cancel(pendingTimer_);
    pendingTimer_ = 0;
    auto finish = std::move(pendingFinish_);
    pendingFinish_ = nullptr;
    if (finish) finish();
}

void NavigationController::replaceStack(std::vector<std::shared_ptr<ViewController>> stack,
                                        bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    finishPendingTransition();
    // Null entries are dropped before diffing.
    std::erase(stack, nullptr);
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto oldTop = topViewController();
    auto old = stack_;
    std::vector<std::shared_ptr<ViewController>> added, removed;
    // The diff goes by identity, so a controller in both stacks is neither added nor removed, even
    // when its position changes.
    for (auto& c : stack) {
        if (std::find(old.begin(), old.end(), c) == old.end()) added.push_back(c);
    }
    for (auto& c : old) {
        if (std::find(stack.begin(), stack.end(), c) == stack.end()) removed.push_back(c);
    }
    for (auto& c : added) {
        // An added controller leaves any former parent first. movingToParent_ stays true until the
        // finish runs.
        c->removeFromParent();
        c->parent_ = self;
        c->movingToParent_ = true;
    }
    for (auto& c : removed)
        c->movingFromParent_ = true;
    stack_ = std::move(stack);
    children_ = stack_;
    auto newTop = topViewController();
    // Taken after the change; appearance callbacks run only when the controller is on screen with
    // a loaded view.
    bool visible = onScreen() && isViewLoaded();

    // When the top is unchanged, as when only lower screens are replaced, nothing is placed and no
    // appearance transition runs.
    if (newTop && newTop != oldTop) placeChildView(newTop);
    updateBar();
    if (visible && newTop != oldTop) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) {
            newTop->beginAppearanceTransition(true, animated);
            if (auto d = delegate()) d->willShow(*this, *newTop, animated);
        }
    }
    // Holds self and the controllers by shared pointer, so they outlive an animated pop. A view is
    // removed only if it still sits in this controller's view, so a view moved elsewhere meanwhile
    // stays put.
    auto finish = [self, oldTop, newTop, added, removed, visible, animated] {
        if (oldTop && oldTop != newTop && oldTop->isViewLoaded() &&
            oldTop->view()->superview() == self->view_) {
            oldTop->view()->removeFromSuperview();
        }
        for (auto& c : removed) {
            if (c->isViewLoaded() && c->view()->superview() == self->view_) {
                c->view()->removeFromSuperview();
            }
        }
        // The old top ends its disappearance before the new top ends its appearance.
        if (visible && newTop != oldTop && oldTop) oldTop->endAppearanceTransition();
        for (auto& c : removed) {
            // The parent is cleared only here, so during an animated pop the outgoing controller
            // still reports this parent and that it is moving away.
            c->parent_.reset();
            c->movingFromParent_ = false;
        }
        for (auto& c : added)
            c->movingToParent_ = false;
        if (visible && newTop && newTop != oldTop) {
            newTop->endAppearanceTransition();
            self->shownTop_ = newTop;
            if (auto d = self->delegate()) d->didShow(*self, *newTop, animated);
        }
    };
    // Only an animated top change on screen waits. Pushing B onto A that way leaves A's view in
    // place for transitionDuration.
    if (animated && visible && newTop != oldTop) {
        pendingFinish_ = finish;
        pendingTimer_ = RunLoop::main().postDelayed(transitionDuration, [self] {
            // The timer is cleared before the finish runs, so a stack change made from a callback
            // inside it sees nothing pending.
            self->pendingTimer_ = 0;
            auto f = std::move(self->pendingFinish_);
            self->pendingFinish_ = nullptr;
            if (f) f();
        });
    } else {
        finish();
    }
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    replaceStack(std::move(controllers), animated);
}

void NavigationController::push(const std::shared_ptr<ViewController>& controller, bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    // Null controllers and controllers already in the stack are ignored rather than moved.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
        return;
    }
    auto stack = stack_;
    stack.push_back(controller);
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::pop(bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    // The root is never popped; with one screen or none the answer is null.
    if (stack_.size() <= 1) return nullptr;
    auto top = stack_.back();
    auto stack = stack_;
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    // The popped controller is returned at once, even when its finish is still pending.
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popTo(
    const std::shared_ptr<ViewController>& to, bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    auto it = std::find(stack_.begin(), stack_.end(), to);
    // An unknown controller, or one already on top, pops nothing and gives an empty list.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // For a stack A, B, C, D popped to B, this returns C and D in stack order.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    replaceStack({stack_.begin(), it + 1}, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRoot(bool animated) {
    if (stack_.empty()) return {};
    return popTo(stack_.front(), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    KIT_ASSERT_MAIN_THREAD();
    // A repeated call with the same value does nothing, so a slide in progress is not restarted.
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    auto bar = navigationBar();
    Rect f = bar->frame();
    Rect shown{f.origin.x, statusBarHeight, f.size.width, barHeight};
    // Away puts the bar wholly above the top of the screen.
    Rect away{f.origin.x, -barHeight, f.size.width, barHeight};
    if (!animated) {
        // Without animation the frame goes back to the shown place even when hiding, so a later
        // show starts from there.
        View::performWithoutAnimation([&] {
            bar->setFrame(shown);
            bar->setHidden(hidden);
        });
        return;
    }
    std::weak_ptr<NavigationController> weak =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    if (hidden) {
        View::animate(
            barAnimationDuration, [&] { bar->setFrame(away); },
            [weak](bool) {
                auto self = weak.lock();
                if (!self || !self->barHidden_) return;  // shown again meanwhile
                View::performWithoutAnimation([&] {
                    self->bar_->setHidden(true);
                    Rect g = self->bar_->frame();
                    // After sliding away and hiding, the frame returns to the shown place, ready
                    // for the next show.
                    self->bar_->setFrame({g.origin.x, statusBarHeight, g.size.width, barHeight});
                });
            });
    } else {
        // Showing starts the bar, now visible, from above the screen and then slides it down.
        View::performWithoutAnimation([&] {
            bar->setFrame(away);
            bar->setHidden(false);
        });
        View::animate(barAnimationDuration, [&] { bar->setFrame(shown); });
    }
}

bool NavigationController::performInteractivePop() {
    KIT_ASSERT_MAIN_THREAD();
    if (stack_.size() <= 1 || !popRecognizer_->isEnabled()) return false;
    // Recognition is asked at the screen's left edge, halfway down. A refusal, for example by the
    // recogniser's delegate, returns false without popping.
    if (!popRecognizer_->recognize({0, Screen::main().bounds().size.height / 2})) return false;
    // The pop is animated; true only when a screen was popped.
    return pop(true) != nullptr;
}

}  // namespace kit
