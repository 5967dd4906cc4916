/*
 * Reports a queue-ownership breach by writing the offending function, the owning queue's label,
 * the current thread and the source location to stderr, flushing it, then aborting.
 */
#include "kit/runtime/QueueOwned.h"

#include <cstdio>
#include <cstdlib>

#include "kit/runtime/MainThread.h"

namespace kit {

void queueOwnershipViolation(const DispatchQueue& owner, const char* what, const char* file,
                             int line) {
    std::fprintf(stderr, "kit: %s is owned by the queue \"%s\", but ran on %s (%s:%d)\n", what,
                 owner.label().c_str(), describeCurrentThread().c_str(), file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kit
