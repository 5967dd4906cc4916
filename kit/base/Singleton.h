#pragma once
#include <memory>
#include <mutex>
#include <utility>

#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"

namespace kit {

// The two ways a process-wide service lives, written once.
//
// Singleton<T>::instance(): one T for the whole process, made on first use (safe from any
// thread) and kept: when T has a member resetForNewProcess(), the test-only process reset
// (ProcessReset.h) calls it, so each test case starts from a first-use state; when T has a
// member stopForProcessEnd(), the orderly end of the program (ProcessExit.h) calls it. T may
// keep its constructor and both hooks private and befriend kit::Singleton<T, End>.
//   - SingletonEnd::AtExit (the default): an ordinary function-local static, destroyed after
//     main() returns, like any static.
//   - SingletonEnd::Never: never destroyed, for a service that a timer or a late completion on
//     another thread may still reach while the process ends.
//
// SharedUntilReset<T>::instance(make): a service held by shared pointer that belongs to one app
// home (its files, its devices): made by make() on first use, let go by the process reset, and
// made afresh on the next use. Whoever still holds the old one keeps it alive until it lets go.
// When T has a member stopForProcessEnd(), the orderly end of the program takes the service out,
// calls it and lets the service go there (its threads joined while what they use still exists);
// otherwise the last one goes with the other statics after main() returns.

enum class SingletonEnd { AtExit, Never };

template <class T, SingletonEnd End = SingletonEnd::AtExit>
class Singleton {
public:
    static T& instance() {
        if constexpr (End == SingletonEnd::Never) {
            static T* const made = registered(new T());
            return *made;
        } else {
            static T made;
            static const bool hooked = (registered(&made), true);
            (void)hooked;
            return made;
        }
    }

private:
    static T* registered(T* made) {
        if constexpr (requires(T & t) { t.resetForNewProcess(); })
            registerProcessReset([made] { made->resetForNewProcess(); });
        if constexpr (requires(T & t) { t.stopForProcessEnd(); })
            registerProcessExit([made] { made->stopForProcessEnd(); });
        return made;
    }
};

template <class T>
class SharedUntilReset {
public:
    template <class Make>
    static std::shared_ptr<T> instance(Make&& make) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.instance) s.instance = std::forward<Make>(make)();
        return s.instance;
    }

private:
    struct State {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };
    static State& state() {
        static State s;
        static const bool hooked = (hook(s), true);
        (void)hooked;
        return s;
    }
    static std::shared_ptr<T> takeOut(State& s) {
        std::lock_guard lock(s.mutex);
        return std::move(s.instance);
    }
    static void hook(State& s) {
        // Let go outside the lock: winding down may ask for the service again.
        registerProcessReset([&s] { takeOut(s).reset(); });
        if constexpr (requires(T & t) { t.stopForProcessEnd(); })
            registerProcessExit([&s] {
                if (auto old = takeOut(s)) old->stopForProcessEnd();
            });
    }
};

}  // namespace kit
