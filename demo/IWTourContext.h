#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

class AppDelegate;

namespace kit {
class RunLoop;
class ViewController;
class Window;
}  // namespace kit

// What every leg of the tour shares: the launched app, the run loop on the real clock, where to
// print, and how long a step may take. A leg walks one area of the app the way a person does
// (taps through the touch injector, drags, typing), printing the window after each step.
struct IWTourContext {
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<kit::Window> window;
    kit::RunLoop* loop = nullptr;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    std::chrono::milliseconds stepTimeout{20000};
    int step = 0;
    // When set, each printed step is also drawn there as "<nn>-<first words of the title>.png".
    std::optional<std::filesystem::path> pictures;
    // When set, the walk ends at the first step whose title starts with these words: that step
    // is printed, `stopped` turns true and reach() answers false, so the legs return at once and
    // the window stays as that step left it (how `jorvista shot` reaches a step of the tour).
    std::optional<std::string> stopAt;
    bool stopped = false;
    // Set when a step's picture could not be written: the tour stops at its next step and fails.
    bool pictureFailed = false;

    // Prints "== <n>. <title>" and the window's view tree (and draws the picture), flushed, so
    // what was printed survives an interrupt when the output goes to a file.
    void print(const std::string& title);
    // Runs the loop until done() holds and prints the step; when it does not come in time, says
    // which step was not reached, what the app was waiting for (the leg's words, the requests in
    // flight and the last one finished) and answers false. Also false once the tour has been
    // interrupted (IWInterruptTour) or a picture could not be written.
    bool reach(const std::string& title, const std::function<bool()>& done,
               const std::string& waitingFor = "");
    // Runs the loop until no view in the window animates any more (one that repeats for good,
    // a spinner, aside): what a picture taken after a change should wait for. False when the
    // animations did not end in time.
    bool settle();
    // The report of a step that did not come, on err; answers false.
    bool notReached(const std::string& title, const std::string& waitingFor);
    // Says why the tour cannot go on; answers false so a leg can `return ctx.fail(...)`.
    bool fail(const std::string& why);
    // The screen a person sees: the top of the presented stack, inside its navigation controller.
    std::shared_ptr<kit::ViewController> visibleViewController() const;
};

// One area of the tour. Answers false when a step was not reached (already reported on err).
using IWTourLeg = bool (*)(IWTourContext&);
