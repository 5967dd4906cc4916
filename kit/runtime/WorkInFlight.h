#pragma once
#include <chrono>
#include <functional>

namespace kit {

// Work whose answers reach the main loop (HTTP transfers, uploads) registers how to cancel what
// it has in flight and how to tell that some of it is still on its way. The application's
// orderly end (Application::terminate) calls endWorkInFlight() on the main thread while the
// screens still exist, so a completion still owed is called, with a cancellation error, instead
// of being dropped with the run loop's tasks.
void registerWorkInFlight(std::function<void()> cancel, std::function<bool()> busy);

// Main thread. Every registered source cancels what it has in flight and, until the process
// reset, ends anything started later the same way at once; the main loop then runs until no
// source is busy and nothing they handed it is left, so each answer reaches whoever asked. A
// source that never lets go holds the end up for `limit` at most. False when it did not end in
// time.
bool endWorkInFlight(std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kit
