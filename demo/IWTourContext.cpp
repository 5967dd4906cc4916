#include "demo/IWTourContext.h"

#include "kit/runtime/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

void IWTourContext::print(const std::string& title) {
    *out << "== " << ++step << ". " << title << "\n" << kit::describe(*window) << "\n";
}

bool IWTourContext::reach(const std::string& title, const std::function<bool()>& done) {
    if (loop->runUntil(done, stepTimeout)) {
        print(title);
        return true;
    }
    *err << "jorvista tour: step \"" << title << "\" was not reached\n";
    return false;
}

bool IWTourContext::fail(const std::string& why) {
    *err << "jorvista tour: " << why << "\n";
    return false;
}

std::shared_ptr<kit::ViewController> IWTourContext::visibleViewController() const {
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(top))
        return nav->visibleViewController();
    return top;
}
