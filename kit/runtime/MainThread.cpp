/*
 * Builds the report for a failed main-thread check, naming where the caller runs, then prints it
 * and aborts.
 */
#include "kit/runtime/MainThread.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "kit/runtime/DispatchQueue.h"

namespace kit {

std::string describeCurrentThread() {
    std::ostringstream thread;
    const std::string queue = DispatchQueue::currentLabel();
    // A queue thread with an empty label falls through to its thread id, since isMainThread() is
    // false on queue threads.
    if (!queue.empty())
        thread << "the queue \"" << queue << "\"";
    else if (isMainThread())
        thread << "the main thread";
    else
        thread << "thread " << std::this_thread::get_id();
    return thread.str();
}

void mainThreadViolation(const char* function, const char* file, int line) {
    std::fprintf(stderr, "kit: %s is main-thread only, but ran on %s (%s:%d)\n", function,
                 describeCurrentThread().c_str(), file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kit
