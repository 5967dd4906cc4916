#include "kit/runtime/MainThread.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "kit/runtime/DispatchQueue.h"

namespace kit {

void mainThreadViolation(const char* function, const char* file, int line) {
    std::ostringstream thread;
    const std::string queue = DispatchQueue::currentLabel();
    if (!queue.empty())
        thread << "the queue \"" << queue << "\"";
    else
        thread << "thread " << std::this_thread::get_id();
    std::fprintf(stderr, "kit: %s is main-thread only, but ran on %s (%s:%d)\n", function,
                 thread.str().c_str(), file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kit
