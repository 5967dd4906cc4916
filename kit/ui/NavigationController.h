#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/ViewController.h"

namespace kit {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShow(NavigationController& nav, ViewController& controller, bool animated) {
        (void)nav;
        (void)controller;
        (void)animated;
    }
    virtual void didShow(NavigationController& nav, ViewController& controller, bool animated) {
        (void)nav;
        (void)controller;
        (void)animated;
    }
};

// A stack of screens under a bar. Transitions tell the outgoing screen will/did disappear and
// the incoming one will/did appear (only while the controller itself is on screen), and the
// delegate willShow/didShow. An animated transition ends transitionDuration later on the kit
// clock; starting another finishes it at once. The bar's hide and show animate over 0.2 s.
class NavigationController : public ViewController {
public:
    static constexpr double barAnimationDuration = 0.2;
    static constexpr double barHeight = 44;
    static constexpr double statusBarHeight = 20;

    NavigationController();
    KIT_TYPE_NAME(NavigationController)

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    // The top screen, or what is presented over the navigation controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            bool animated);
    void push(const std::shared_ptr<ViewController>& controller, bool animated);
    // nullptr at the root.
    std::shared_ptr<ViewController> pop(bool animated);
    std::vector<std::shared_ptr<ViewController>> popTo(const std::shared_ptr<ViewController>& to,
                                                       bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRoot(bool animated);
    bool isTransitioning() const { return pendingTimer_ != 0; }

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    // The swipe-back recogniser. performInteractivePop() is a completed swipe: refused at the
    // root or when the recogniser is disabled or its delegate declines; else pops animated.
    std::shared_ptr<GestureRecognizer> interactivePopGestureRecognizer() const {
        return popRecognizer_;
    }
    bool performInteractivePop();

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    void willBeginAppearance(bool appearing, bool animated) override;
    void didEndAppearance(bool appeared, bool animated) override;

private:
    void replaceStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
    void finishPendingTransition();
    void updateBar();
    void placeChildView(const std::shared_ptr<ViewController>& controller);
    bool onScreen() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<GestureRecognizer> popRecognizer_;
    bool barHidden_ = false;
    std::weak_ptr<ViewController> shownTop_;
    TimerId pendingTimer_ = 0;
    std::function<void()> pendingFinish_;
};

}  // namespace kit
