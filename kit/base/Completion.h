#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "kit/base/Result.h"

namespace kit {

// What asynchronous work calls when it ends: once, with its value or the Error that stopped it.
// One shape for every completion, so a caller checks one thing, never a flag and an error.
//
//     void fetchUser(int64_t uid, kit::Completion<std::shared_ptr<IWUser>> done);
//     fetchUser(7, [](kit::Result<std::shared_ptr<IWUser>> user) { ... });
//
// It is move-only, so the work that holds it is plainly the one that must call it, and it is
// called exactly once:
// - A second call is a fault of the work that made it: debug and CI builds stop the process
//   with a message; release builds ignore the call, so the caller never hears twice.
// - Being destroyed without a call is a fault too (the caller would wait for ever: a spinner
//   that never hides, a button that stays disabled), caught the same way in debug and CI builds.
//   Work that drops its completion on purpose (cancelled because its screen went, a queue that
//   shuts down) says so with abandon() first.
// An empty completion (default-made, moved from, called, or abandoned) has nothing to call and
// nothing to check.
template <class T>
class Completion {
public:
    using ResultType = Result<T>;

    Completion() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Completion> && std::is_invocable_v<F&, Result<T>>)
        Completion(F fn)  // NOLINT: implicit, so a lambda is passed where a completion is asked
        : call_(std::make_unique<CallableOf<F>>(std::move(fn))) {}

    Completion(Completion&& other) noexcept = default;
    Completion& operator=(Completion&& other) noexcept {
        if (this != &other) {
            dropCheck();
            call_ = std::move(other.call_);
            called_ = other.called_;
        }
        return *this;
    }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    ~Completion() { dropCheck(); }

    // True while it still has to be called.
    explicit operator bool() const { return call_ != nullptr; }

    void operator()(Result<T> result) {
        if (!call_) {
            fault(called_ ? "a completion was called a second time"
                          : "an empty completion was called");
            return;
        }
        // Emptied before the call: the function may destroy the object holding this completion.
        auto call = std::move(call_);
        called_ = true;
        call->invoke(std::move(result));
    }

    // The work will not end with a call, on purpose; the completion goes without one.
    void abandon() { call_.reset(); }

    // A copyable form for interfaces that keep a std::function (the run loop's tasks, a queue's
    // work): every copy shares this one completion, so it is still called once and checked.
    std::function<void(Result<T>)> share() && {
        auto shared = std::make_shared<Completion>(std::move(*this));
        return [shared](Result<T> result) { (*shared)(std::move(result)); };
    }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void invoke(Result<T> result) = 0;
    };
    template <class F>
    struct CallableOf final : Callable {
        explicit CallableOf(F f) : fn(std::move(f)) {}
        void invoke(Result<T> result) override { fn(std::move(result)); }
        F fn;
    };
    void dropCheck() {
        if (call_) fault("a completion was destroyed without being called");
    }

    static void fault(const char* what) {
#ifdef NDEBUG
        (void)what;
#else
        std::fprintf(stderr, "kit::Completion: %s\n", what);
        std::fflush(stderr);
        std::abort();
#endif
    }

    std::unique_ptr<Callable> call_;
    bool called_ = false;
};

// The bridge to a callback of the older (value, optional error) shape, kept where an interface
// promises that shape: a success calls fn(value, nullopt), a failure fn(onFailure, error).
//
//     kit::Completion<int64_t> done = kit::pairCompletion(std::move(callback), kFailureId);
template <class V, class F>
Completion<V> pairCompletion(F fn, V onFailure) {
    return [fn = std::move(fn), onFailure = std::move(onFailure)](Result<V> result) mutable {
        if (result)
            fn(std::move(result).value(), std::optional<Error>());
        else
            fn(std::move(onFailure), std::optional<Error>(result.error()));
    };
}

}  // namespace kit
