#pragma once
#include <functional>

#include "kit/ui/View.h"

namespace kit {

// The view-shake animation: the view slides sideways and back a few times (0.4 s on the kit
// clock) and rests where it was. Added to the layer under kShakeKey; shaking again restarts it.
inline constexpr const char* kShakeKey = "kit.shake";
void shake(View& view, std::function<void()> completion = nullptr);

}  // namespace kit
