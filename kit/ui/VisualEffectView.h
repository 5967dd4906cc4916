#pragma once
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

enum class BlurEffectStyle { extraLight, light, dark };

// A view that blurs what lies behind it in its frame. Headless: it keeps its style, and its
// alpha says how much of the blur shows; a renderer draws the blur.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(BlurEffectStyle style) : style_(style) {}

    BlurEffectStyle style() const { return style_; }

    KIT_TYPE_NAME(VisualEffectView)
    void describeDetails(std::vector<std::string>& out) const override;

private:
    BlurEffectStyle style_;
};

}  // namespace kit
