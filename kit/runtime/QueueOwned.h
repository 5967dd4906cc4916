#pragma once
#include <utility>

#include "kit/runtime/DispatchQueue.h"

// "Owned by this queue", checked in code. State that one serial dispatch queue keeps to itself
// needs no lock: every touch runs as one of the queue's tasks. A comment saying so is not
// enough; QueueOwned<T> holds such state and stops the process, naming the queue and the thread,
// when it is reached from anywhere else. KIT_ASSERT_ON_QUEUE(queue) checks the same at the top
// of a function. Like KIT_ASSERT_MAIN_THREAD(), the checks are compiled in when NDEBUG is not
// defined (debug and CI builds), and cost nothing in release builds.
//
//     kit::QueueOwned<Index> index_{*indexQueue_};
//     indexQueue_->async([this] { index_->erase(key); });   // fine
//     index_->clear();                                      // stops here, off the queue

namespace kit {

// Prints "<what> is owned by the queue "<label>", but ran on <thread> (<file>:<line>)" and aborts.
[[noreturn]] void queueOwnershipViolation(const DispatchQueue& owner, const char* what,
                                          const char* file, int line);

template <class T>
class QueueOwned {
public:
    // The queue must outlive every touch of the state (in practice: both are members of one
    // object, and the queue's tasks keep that object alive).
    explicit QueueOwned(const DispatchQueue& owner, T value = T())
        : owner_(&owner), value_(std::move(value)) {}
    QueueOwned(const QueueOwned&) = delete;
    QueueOwned& operator=(const QueueOwned&) = delete;

    T& operator*() { return checked(); }
    const T& operator*() const { return checked(); }
    T* operator->() { return &checked(); }
    const T* operator->() const { return &checked(); }

    const DispatchQueue& owner() const { return *owner_; }

private:
    T& checked() const {
#ifndef NDEBUG
        if (!owner_->isCurrent())
            queueOwnershipViolation(*owner_, __PRETTY_FUNCTION__, __FILE__, __LINE__);
#endif
        return const_cast<T&>(value_);
    }

    const DispatchQueue* owner_;
    T value_;
};

}  // namespace kit

#ifdef NDEBUG
#define KIT_ASSERT_ON_QUEUE(queue) ((void)0)
#else
#define KIT_ASSERT_ON_QUEUE(queue)                                                               \
    do {                                                                                         \
        const ::kit::DispatchQueue& kit_owner_ = (queue);                                        \
        if (!kit_owner_.isCurrent())                                                             \
            ::kit::queueOwnershipViolation(kit_owner_, __PRETTY_FUNCTION__, __FILE__, __LINE__); \
    } while (0)
#endif
