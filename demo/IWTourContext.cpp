/*
 * Carries out the steps every tour leg shares: waiting on the run loop within the step timeout,
 * printing and drawing each step reached, and reporting on err why one was not. reach() joins
 * them: it gives up at once after a failed picture, waits for done(), then print() numbers the
 * step, prints the view tree and writes the PNG when a pictures folder is set. When stopAt matches
 * the title, a reached step turns into the stop. notReached() and fail() both answer false, so a
 * leg can return their result.
 */
#include "demo/IWTourContext.h"

#include "demo/IWTour.h"

#include <cctype>
#include <cstdio>

#include "kit/net/LastRequest.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/render/Renderer.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Layer.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace {

// "first answer: the rows are in" -> "first-answer": the words before the first colon, comma or
// bracket, in lower case, joined by hyphens.
std::string pictureName(int step, const std::string& title) {
    // Example, step 3 with "first answer: the rows are in": "first" goes in lower case, the space
    // adds one hyphen, "answer" follows, ':' ends it, giving "03-first-answer.png". Runs of other
    // characters collapse to a single hyphen, none is added at the start, and the slug stops at 40
    // characters.
    std::string slug;
    for (char c : title) {
        if (c == ':' || c == ',' || c == '(') break;
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            slug += static_cast<char>(std::tolower(u));
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
        if (slug.size() >= 40) break;
    }
    // Trailing hyphens go; an empty slug gives just "03.png".
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    char number[16];
    // %02d pads: step 7 gives "07"; from 100 on there are three digits, well within the 16-byte
    // buffer.
    std::snprintf(number, sizeof number, "%02d", step);
    return std::string(number) + (slug.empty() ? "" : "-" + slug) + ".png";
}

// True when this view or any descendant carries an animation that does not repeat forever;
// spinners are ignored so that settle() can end while one turns.
bool animating(const kit::View& view) {
    const auto& layer = view.layer();
    for (const auto& key : layer.animationKeys()) {
        const kit::Animation* animation = layer.animationForKey(key);
        if (animation && !animation->repeatsForever()) return true;
    }
    for (const auto& sub : view.subviews())
        if (animating(*sub)) return true;
    return false;
}

}  // namespace

bool IWTourContext::settle() {
    // A window that is gone counts as settled.
    return loop->runUntil([&] { return !window || !animating(*window); }, stepTimeout);
}

void IWTourContext::print(const std::string& title) {
    // Counts printed steps only, so the numbers in the output and in the picture names match.
    ++step;
    // A picture shows the screen as it would be drawn next: with its pending layout done.
    if (pictures) window->layoutIfNeeded();
    *out << "== " << step << ". " << title << "\n" << kit::describe(*window) << "\n";
    out->flush();
    if (pictures) {
        const auto file = *pictures / pictureName(step, title);
        if (!kit::Renderer::shared().writePng(*window, file)) {
            *err << "jorvista tour: the picture " << file.string() << " could not be written\n";
            err->flush();
            pictureFailed = true;
        }
    }
}

bool IWTourContext::reach(const std::string& title, const std::function<bool()>& done,
                          const std::string& waitingFor) {
    // Once a picture failed, every later step fails at once, without waiting.
    if (pictureFailed) return false;
    if (loop->runUntil(done, stepTimeout)) {
        print(title);
        if (pictureFailed) return false;
        // rfind at position 0 tests for a prefix: stopAt "the sign-in screen" matches the step
        // titled "the sign-in screen". After the step is printed, stopped is set and false unwinds
        // the legs.
        if (stopAt && title.rfind(*stopAt, 0) == 0) {
            stopped = true;
            return false;
        }
        return true;
    }
    return notReached(title, waitingFor);
}

bool IWTourContext::notReached(const std::string& title, const std::string& waitingFor) {
    // An interrupt stops the main run loop, so the wait ended early; this case is reported as an
    // interruption, not as a timeout.
    if (IWTourInterrupted()) {
        *err << "jorvista tour: interrupted before step \"" << title << "\"\n";
        err->flush();
        return false;
    }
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
    err->flush();
    return false;
}

bool IWTourContext::fail(const std::string& why) {
    *err << "jorvista tour: " << why << "\n";
    err->flush();
    return false;
}

// Follows the chain of presented controllers to its top; when that top is a navigation controller,
// its visible screen is answered instead.
std::shared_ptr<kit::ViewController> IWTourContext::visibleViewController() const {
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(top))
        return nav->visibleViewController();
    return top;
}
