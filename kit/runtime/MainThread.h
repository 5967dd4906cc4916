#pragma once
#include <string>

// "Main thread only", checked in code. KIT_ASSERT_MAIN_THREAD() at the top of an entry that
// touches main-loop state (views, controllers, timers, the services' entry points) stops the
// process with a message naming the function when it runs on any other thread, so a completion
// delivered on a worker is caught where it lands instead of racing quietly. Compiled in when
// NDEBUG is not defined (debug and CI builds); nothing in release builds.
//
// The main thread is the one that turns the main run loop; before its first turn (and after a
// reset) it is the process's first thread. Dispatch queue threads never are.

namespace kit {

// Prints "<function> is main-thread only, but ran on <thread>" with the place, and aborts.
[[noreturn]] void mainThreadViolation(const char* function, const char* file, int line);
bool isMainThread();
// Where the caller runs, in words: its queue's label, the main thread, or a thread's id.
std::string describeCurrentThread();

}  // namespace kit

#ifdef NDEBUG
#define KIT_ASSERT_MAIN_THREAD() ((void)0)
#else
#define KIT_ASSERT_MAIN_THREAD()                                                 \
    do {                                                                         \
        if (!::kit::isMainThread())                                              \
            ::kit::mainThreadViolation(__PRETTY_FUNCTION__, __FILE__, __LINE__); \
    } while (0)
#endif
