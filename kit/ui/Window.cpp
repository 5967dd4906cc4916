/*
 * A window starts hidden and joins the application's window list only when shown, sending its root
 * controller appearance callbacks on each real change of visibility. The root controller's view is
 * inserted below any other subviews, at the window's full bounds. Layout requests are coalesced
 * into one posted main-loop pass, which is skipped if its token or the window is gone.
 */
#include "kit/ui/Window.h"

#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"

namespace kit {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame) {
    // Calls the base version directly, because the override would register the window with the
    // application and shared_from_this() cannot work during construction.
    View::setHidden(true);
}

Window::~Window() = default;

void Window::makeKeyAndVisible() {
    // The window must already be owned by a shared_ptr, since makeKey receives it through
    // shared_from_this().
    Application::shared().makeKey(std::static_pointer_cast<Window>(shared_from_this()));
    setHidden(false);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setHidden(bool hidden) {
    bool was = isHidden();
    View::setHidden(hidden);
    // The comparison comes after the base call, so a repeated value still reaches View but sends
    // no callbacks and registers nothing.
    if (was == hidden) return;
    if (!hidden) {
        Application::shared().addWindow(std::static_pointer_cast<Window>(shared_from_this()));
        if (root_) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
        scheduleLayout();
    } else if (root_) {
        root_->beginAppearanceTransition(false, false);
        root_->endAppearanceTransition();
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) return;
    auto old = root_;
    bool visible = !isHidden();
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    root_ = std::move(controller);
    if (!root_) return;
    auto v = root_->view();
    v->setFrame(bounds());
    if (visible) root_->beginAppearanceTransition(true, false);
    // Index 0 keeps the root view beneath views laid over it later.
    insertSubview(v, 0);
    if (visible) root_->endAppearanceTransition();
}

void Window::scheduleLayout() {
    // A second request while a pass is pending is dropped, and a window not owned by a shared_ptr
    // never schedules, because the task holds only weak references.
    if (layoutToken_ || weak_from_this().expired()) return;
    layoutToken_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> token = layoutToken_;
    std::weak_ptr<View> self = weak_from_this();
    RunLoop::main().post([token, self] {
        auto window = std::static_pointer_cast<Window>(self.lock());
        if (!window || token.expired()) return;
        // The token is cleared before layout so that a layout request made during layoutIfNeeded
        // can schedule another pass.
        window->layoutToken_.reset();
        window->layoutIfNeeded();
    });
}

}  // namespace kit
