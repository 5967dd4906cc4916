/*
 * Fades a HUD view in and out through its alpha, which starts at 0. hide ends in done(), which
 * clears showing_, optionally removes the view and runs the completion. Each show and each
 * immediate hide bumps generation_. Fade completions and delayed hides capture the generation and
 * do nothing once it has moved on.
 */
#include "kit/ui/ProgressHUD.h"

namespace kit {

namespace {
const char* modeName(HUDMode m) {
    switch (m) {
        case HUDMode::indeterminate:
            return "indeterminate";
        case HUDMode::determinate:
            return "determinate";
        case HUDMode::annularDeterminate:
            return "annular";
        case HUDMode::customView:
            return "custom";
        case HUDMode::text:
            return "text";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}
}  // namespace

ProgressHUD::ProgressHUD(Rect frame) : View(frame) {
    // Starts invisible without animating, so the first show fades up from alpha 0.
    View::performWithoutAnimation([&] { setAlpha(0); });
}

std::shared_ptr<ProgressHUD> ProgressHUD::forView(const std::shared_ptr<View>& view) {
    // A null view gives a zero-size HUD.
    Rect b = view ? view->bounds() : Rect{};
    return std::make_shared<ProgressHUD>(Rect{0, 0, b.size.width, b.size.height});
}

std::shared_ptr<ProgressHUD> ProgressHUD::showAddedTo(const std::shared_ptr<View>& view,
                                                      bool animated) {
    auto hud = forView(view);
    hud->setRemoveFromSuperViewOnHide(true);
    if (view) view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::hudsIn(const View& view) {
    std::vector<std::shared_ptr<ProgressHUD>> out;
    for (const auto& sub : view.subviews()) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub)) out.push_back(hud);
    }
    return out;
}

bool ProgressHUD::hideHUDFor(const std::shared_ptr<View>& view, bool animated) {
    if (!view) return false;
    auto huds = hudsIn(*view);
    if (huds.empty()) return false;
    // Hides only the last, topmost HUD; any others stay shown.
    auto hud = huds.back();
    // Forces removal even for a HUD made with forView and added by hand.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

void ProgressHUD::describeDetails(std::vector<std::string>& out) const {
    out.push_back(std::string("mode=") + modeName(mode_));
    if (label_) out.push_back("label=" + describeQuoted(*label_));
    if (details_) out.push_back("details=" + describeQuoted(*details_));
}

void ProgressHUD::show(bool animated) {
    // Outdates pending hides. For example, hide(true) captures 2, then show bumps the generation
    // to 3, so the fade's completion sees 3≠2 and skips done().
    ++generation_;
    showing_ = true;
    if (animated) {
        View::animate(animationDuration, [&] { setAlpha(1); });
    } else {
        View::performWithoutAnimation([&] { setAlpha(1); });
    }
}

void ProgressHUD::hide(bool animated) {
    // Hiding an already hidden HUD does nothing, so the completion is not run a second time.
    if (!showing_) return;
    uint64_t generation = ++generation_;
    if (!animated) {
        View::performWithoutAnimation([&] { setAlpha(0); });
        done();
        return;
    }
    // The fade completion holds a weak reference, so a pending fade does not keep the HUD alive.
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        animationDuration, [&] { setAlpha(0); },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
            if (self && self->generation_ == generation) self->done();
        });
}

void ProgressHUD::hide(bool animated, Duration afterDelay) {
    // Captured without bumping, so any show or hide before the delay ends outdates this delayed
    // hide.
    uint64_t generation = generation_;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().postDelayed(afterDelay, [weak, generation, animated] {
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        if (self && self->generation_ == generation) self->hide(animated);
    });
}

void ProgressHUD::done() {
    // removeFromSuperview may drop the last owner, so the HUD is kept alive until the completion
    // has run.
    auto keep = shared_from_this();
    showing_ = false;
    if (removeOnHide_) removeFromSuperview();
    // Runs a copy, so the completion may call setCompletion on this HUD while it is running.
    if (auto c = completion_) c();
}

}  // namespace kit
