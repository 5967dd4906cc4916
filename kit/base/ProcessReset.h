#pragma once
#include <functional>

namespace kit {

// Process-wide services (the account, the HTTP service, the database, caches) register how to
// forget their state here. Only tests call resetProcessState(), between test cases, together
// with a fresh app home and a clean main run loop (see kit/testing/AppTest.h).
void registerProcessReset(std::function<void()> reset);
void resetProcessState();

}  // namespace kit
