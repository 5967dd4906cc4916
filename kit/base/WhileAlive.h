#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kit {

// A callback that runs fn only while the object lives: fn(object, arguments...) with the
// object held for the length of the call, nothing once it has gone. Buttons, refresh controls
// and request completions keep their callbacks longer than a screen may live; this is the one
// way the screens say "and only while I am here".
//
// fn takes the object as T& when it can; one that needs to hand the object on (to a later
// callback, or as a delegate) takes std::shared_ptr<T> instead and gets the reference that holds
// it for the call.
template <class T, class F>
auto whileAlive(std::weak_ptr<T> weak, F fn) {
    return [weak = std::move(weak), fn = std::move(fn)](auto&&... args) {
        auto object = weak.lock();
        if (!object) return;
        if constexpr (std::is_invocable_v<const F&, T&, decltype(args)...>)
            std::invoke(fn, *object, std::forward<decltype(args)>(args)...);
        else
            std::invoke(fn, std::move(object), std::forward<decltype(args)>(args)...);
    };
}

// The same for an object that hands out weak references to itself (enable_shared_from_this
// somewhere among its bases). One not yet owned by a shared_ptr never gets the call.
template <class T, class F>
auto whileAlive(T* self, F fn) {
    std::weak_ptr<T> weak;
    if (auto owner = self->weak_from_this().lock()) weak = std::shared_ptr<T>(owner, self);
    return whileAlive(std::move(weak), std::move(fn));
}

}  // namespace kit
