#include "demo/IWTourContext.h"

#include "kit/net/LastRequest.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

void IWTourContext::print(const std::string& title) {
    *out << "== " << ++step << ". " << title << "\n" << kit::describe(*window) << "\n";
}

bool IWTourContext::reach(const std::string& title, const std::function<bool()>& done,
                          const std::string& waitingFor) {
    if (loop->runUntil(done, stepTimeout)) {
        print(title);
        return true;
    }
    return notReached(title, waitingFor);
}

bool IWTourContext::notReached(const std::string& title, const std::string& waitingFor) {
    *err << "jorvista tour: step \"" << title << "\" was not reached within "
         << std::chrono::duration<double>(stepTimeout).count()
         << " s (the setting tour.stepTimeout)\n";
    if (!waitingFor.empty()) *err << "  waiting for: " << waitingFor << "\n";
    *err << "  requests in flight: " << kit::NetworkActivityIndicator::shared().activityCount()
         << "\n";
    if (auto last = kit::LastRequest::get())
        *err << "  last request: " << last->text() << "\n";
    else
        *err << "  last request: none finished\n";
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
