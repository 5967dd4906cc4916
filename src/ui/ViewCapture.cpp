/*
 * Renders a view into an image through the shared renderer at the main screen's scale.
 */
#include "ui/ViewCapture.h"

#include "kit/render/Renderer.h"
#include "kit/ui/Screen.h"

namespace IW {

std::shared_ptr<kit::Image> capture(const kit::View& view) {
    return kit::Renderer::shared().render(view, kit::Screen::main().scale());
}

}  // namespace IW
