#pragma once
#include <functional>

namespace kit {

// Process-wide services that run threads of their own or hold files open (reachability's
// monitor, the HTTP engine, image downloads, the database) register how to stop here. The
// program calls endProcessServices() on every road out (a finished command, an interrupt) after
// its screens have gone and before it returns from main: threads are stopped and joined while
// everything they use still exists, rather than in whatever order the process destroys its
// statics. Each stop runs once per call, newest first; a service used again afterwards (a test's
// next case) starts over as on first use.
void registerProcessExit(std::function<void()> stop);
void endProcessServices();

}  // namespace kit
