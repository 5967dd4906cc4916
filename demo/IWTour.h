#pragma once
#include <chrono>
#include <ostream>

// `jorvista tour`: launches the app on the real clock against the configured server and walks
// the main road a person takes through it, leg by leg (IWTourLegs.h), printing the window's view
// tree after each step. Answers 0 when every step was reached; otherwise says on
// err which step did not come within stepTimeout and answers 1.
int IWRunTour(std::ostream& out, std::ostream& err,
              std::chrono::milliseconds stepTimeout = std::chrono::seconds(20));
