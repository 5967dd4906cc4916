#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "demo/IWTourContext.h"

// `jorvista tour`: launches the app on the real clock against the configured server and walks
// the main road a person takes through it, leg by leg (IWTourLegs.h), printing the window's view
// tree after each step, and with a pictures folder also drawing each step there
// ("01-launch.png", ...). Answers 0 when every step was reached and every picture written;
// otherwise says on err which step did not come within stepTimeout (or which picture could not
// be written) and answers 1; interrupted (IWInterruptTour), it answers 128 plus the signal's
// number, as a shell reports a program the signal ended: 130 for SIGINT, 143 for SIGTERM.
//
// The setting "tour.stepTimeout" (seconds, default 20) is how long a step may take: a slower
// runner (a memory checker) sets more.
std::chrono::milliseconds IWTourStepTimeout();
int IWRunTour(std::ostream& out, std::ostream& err,
              std::chrono::milliseconds stepTimeout = IWTourStepTimeout(),
              std::optional<std::filesystem::path> pictures = std::nullopt);

// Launches the app on the real clock, hands the walk its context, then takes the app down in
// an order that leaves no work behind: the app told it terminates (requests still in flight,
// a publication's included, end as cancelled and their screens hear so), its screens released,
// the run loop emptied, then the process's services stopped (kit::endProcessServices: threads
// joined, the database closed). Answers 0 when the walk answered true, else 1.
int IWWithLaunchedApp(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout,
                      const std::function<bool(IWTourContext&)>& walk);

// Any thread (the program's signal watcher): the step being waited for gives up at once and the
// tour ends the orderly way. Stays set for the rest of the process.
void IWInterruptTour(int signal);
bool IWTourInterrupted();
// What the tour answers once interrupted: 128 plus the signal's number.
int IWTourInterruptedCode();
