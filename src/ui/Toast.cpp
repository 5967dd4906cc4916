/*
 * Shows a text-only HUD on a view, applies the margin and font size only when the style gives
 * them, and schedules an animated hide after style.shownFor.
 */
#include "ui/Toast.h"

namespace IW {

std::shared_ptr<kit::ProgressHUD> showToast(const std::shared_ptr<kit::View>& view,
                                            const std::string& text, const ToastStyle& style) {
    if (!view) return nullptr;
    auto hud = kit::ProgressHUD::showAddedTo(view, true);
    hud->setMode(kit::HUDMode::text);
    if (style.margin) hud->setMargin(*style.margin);
    hud->setLabelText(text);
    if (style.fontSize) hud->setLabelFont(kit::Font::systemFont(*style.fontSize));
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, style.shownFor);
    return hud;
}

}  // namespace IW
