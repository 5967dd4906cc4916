/*
 * Draws a rainbow progress bar by masking a horizontal gradient layer, where the mask's width is
 * the shown percentage of the bounds. setProgress stores a clamped target. progressAnimate rotates
 * the colours by one, starts a colour animation and moves the shown percentage one point towards
 * the target. When that animation stops, animationDidStop clears the running flag and calls
 * progressAnimate again, so the cycle goes on while the view lives. showRealProgress resizes the
 * mask and reports the fraction to the delegate.
 */
#include "capture/IWColorProgressView.h"
#include "kit/base/WhileAlive.h"

#include <algorithm>
#include <cmath>

namespace {

// HSB to RGB: the hue in turns (0 to 1) picks one of six sectors, and f is the position within it.
// Hue 0.25 gives h = 1.5, sector 1 and f = 0.5; with full saturation and brightness that is the
// colour (0.5, 1, 0).
kit::Color fromHSB(double hue, double saturation, double brightness) {
    const double h = std::fmod(hue, 1.0) * 6;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
        case 0:
            return kit::Color(brightness, t, p);
        case 1:
            return kit::Color(q, brightness, p);
        case 2:
            return kit::Color(p, brightness, t);
        case 3:
            return kit::Color(p, q, brightness);
        case 4:
            return kit::Color(t, p, brightness);
        default:
            return kit::Color(brightness, p, q);
    }
}

}  // namespace

IWColorProgressView::IWColorProgressView(kit::Rect frame)
    : kit::View(std::make_unique<kit::GradientLayer>(), frame) {
    viewInit();
}

kit::GradientLayer& IWColorProgressView::gradientLayer() {
    return static_cast<kit::GradientLayer&>(layer());
}

const kit::GradientLayer& IWColorProgressView::gradientLayer() const {
    return static_cast<const kit::GradientLayer&>(layer());
}

void IWColorProgressView::describeDetails(std::vector<std::string>& out) const {
    out.push_back("progress=" + std::to_string(realProgress_) + "%");
    kit::View::describeDetails(out);
}

std::vector<kit::Color> IWColorProgressView::rainbow() {
    std::vector<kit::Color> colors;
    for (int k = 0; k <= 72; ++k)
        colors.push_back(fromHSB(k * 5 / 360.0, 1, 1));
    return colors;
}

void IWColorProgressView::viewInit() {
    progress_ = 0;
    realProgress_ = 0;
    auto& gradient = gradientLayer();
    gradient.setStartPoint({0, 0.5});
    gradient.setEndPoint({1, 0.5});
    gradient.setColors(rainbow());
    // The mask starts zero wide, so no part of the gradient shows until a progress is set.
    maskLayer_ = std::make_shared<kit::Layer>();
    maskLayer_->setBackgroundColor(kit::Color::black());
    maskLayer_->setFrame({{0, 0}, {0, bounds().height()}});
    gradient.setMask(maskLayer_);
}

double IWColorProgressView::targetOf(double p) {
    // Takes the magnitude, at most 1, and NaN or an infinity gives 0: -0.4 gives 0.4 and 2 gives
    // 1.
    return std::isfinite(p) ? std::min(std::fabs(p), 1.0) : 0.0;
}

void IWColorProgressView::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = targetOf(progress);
    progressAnimate();
}

void IWColorProgressView::setProgress(double progress, bool animate) {
    if (progress != progress_) progress_ = targetOf(progress);
    if (animate) {
        progressAnimate();
        return;
    }
    // Truncates, so a target of 0.456 shows 45 percent at once.
    realProgress_ = static_cast<int32_t>(progress_ * 100);
    showRealProgress();
}

void IWColorProgressView::showRealProgress() {
    // The mask width is the bounds width times the percentage: 45 on a 200-point bar gives a
    // 90-point mask.
    maskLayer_->setFrame({{0, 0}, {bounds().width() * realProgress_ / 100.0, bounds().height()}});
    if (auto d = delegate()) d->colorProgressView(*this, realProgress_ / 100.0);
}

void IWColorProgressView::progressAnimate() {
    if (isColorAnimate_) return;  // the running step calls again when it ends
    isColorAnimate_ = true;
    auto colors = gradientLayer().colors();
    // Rotating from the reverse end moves the last colour to the front, so each step shifts the
    // rainbow by one entry.
    if (!colors.empty()) std::rotate(colors.rbegin(), colors.rbegin() + 1, colors.rend());
    gradientLayer().setColors(colors);
    kit::Animation step;
    step.keyPath = "colors";
    step.duration = kStepDuration;
    step.removedOnCompletion = true;
    // A view that has gone takes its colour cycle with it: the step finds nobody to continue.
    step.onStop = kit::whileAlive(this, &IWColorProgressView::animationDidStop);
    layer().addAnimation(std::move(step), kGradientAnimationKey);

    // Each step moves the shown percentage by one towards the target, so going from 0 to 100 takes
    // 100 steps of 0.08 s, which is 8 seconds.
    const auto target = static_cast<int32_t>(progress_ * 100);
    if (target != realProgress_) {
        realProgress_ = target > realProgress_ ? std::min(realProgress_ + 1, 100)
                                               : std::max(realProgress_ - 1, 0);
        showRealProgress();
    }
}

// The finished flag is ignored, so a step that is cut short still starts the next one.
void IWColorProgressView::animationDidStop(bool) {
    isColorAnimate_ = false;
    progressAnimate();
}
