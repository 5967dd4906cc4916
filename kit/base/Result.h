#pragma once
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

#include "kit/base/Error.h"

namespace kit {

// What a synchronous call gives back: its value, or the Error that stopped it, never both and
// never neither. Completions of asynchronous work keep (value, optional error) instead.
//
//     if (auto user = service.fetchUser(uid)) show(**user);
//     else toast(user.error().description);
//
// Reading the value of a failure (or the error of a success) is a fault in the caller, not a
// condition to handle: it ends the process with a message rather than throwing.
template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::decay_t<T>, Error>, "a Result of an Error says nothing");
    static_assert(!std::is_reference_v<T>, "a Result holds its value");

public:
    using value_type = T;

    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Anything a T is made from, so `return "text";` works for a Result<std::string>.
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
        Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return *check(std::get_if<0>(&state_), "value"); }
    const T& value() const& { return *check(std::get_if<0>(&state_), "value"); }
    T&& value() && { return std::move(*check(std::get_if<0>(&state_), "value")); }
    const Error& error() const { return *check(std::get_if<1>(&state_), "error"); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T valueOr(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    template <class P>
    static P* check(P* p, const char* what) {
        if (!p) {
            std::fprintf(stderr, "kit::Result: read the %s of a result that has none\n", what);
            std::abort();
        }
        return p;
    }

    std::variant<T, Error> state_;
};

// A call that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void value() const {
        if (failed_) {
            std::fprintf(stderr, "kit::Result: read the value of a result that has none\n");
            std::abort();
        }
    }
    const Error& error() const {
        if (!failed_) {
            std::fprintf(stderr, "kit::Result: read the error of a result that has none\n");
            std::abort();
        }
        return error_;
    }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace kit
