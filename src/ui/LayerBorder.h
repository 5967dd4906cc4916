#pragma once
#include <optional>

#include "kit/graphics/Color.h"
#include "kit/ui/Layer.h"

// A layer's border colour read and written as a view colour, grouped under IW. Screens that
// frame buttons and the selected clip set it where a nib would.
namespace IW {

inline std::optional<kit::Color> borderColorFromUIColor(const kit::Layer& layer) {
    return layer.borderColor();
}

inline void setBorderColorFromUIColor(kit::Layer& layer, std::optional<kit::Color> color) {
    layer.setBorderColor(std::move(color));
}

}  // namespace IW
