/*
 * Adds the blur style to the view's description as one "blur=<style>" entry; a value outside the
 * three enumerators adds nothing.
 */
#include "kit/ui/VisualEffectView.h"

namespace kit {

void VisualEffectView::describeDetails(std::vector<std::string>& out) const {
    switch (style_) {
        case BlurEffectStyle::extraLight:
            out.push_back("blur=extraLight");
            break;
        case BlurEffectStyle::light:
            out.push_back("blur=light");
            break;
        case BlurEffectStyle::dark:
            out.push_back("blur=dark");
            break;
    }
}

}  // namespace kit
