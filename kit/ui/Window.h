#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class ViewController;

// A window: the root of a view tree, hidden until shown. Its root view controller's view fills
// it; presented controllers' views are laid over it. It keeps the first responder and runs the
// layout passes that views ask for with setNeedsLayout(), on the main loop.
class Window : public View {
public:
    Window();  // the main screen's bounds
    explicit Window(Rect frame);
    ~Window() override;

    void makeKeyAndVisible();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
    void scheduleLayout();

    KIT_TYPE_NAME(Window)

private:
    friend class View;
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<bool> layoutToken_;  // alive while a layout pass is pending
};

}  // namespace kit
