/*
 * Builds and moves the playback bar. create adds a child bar with no width at the view's height,
 * and setProgress limits the fraction, stores it, and animates the bar's width to the view's width
 * times that fraction.
 */
#include "shows/IWJorvShowDetailProgressView.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Color.h"

std::shared_ptr<IWJorvShowDetailProgressView> IWJorvShowDetailProgressView::create(
    kit::Rect frame) {
    auto view = std::make_shared<IWJorvShowDetailProgressView>(frame);
    view->progressView_ = std::make_shared<kit::View>(kit::Rect{0, 0, 0, frame.size.height});
    view->progressView_->setBackgroundColor(kit::Color(0.8, 160.0 / 255.0, 0, 1));
    view->addSubview(view->progressView_);
    return view;
}

void IWJorvShowDetailProgressView::setProgress(double progress) {
    // A bar wider than its track, or of no defined width, is nothing the player meant.
    const double value = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    // Compared after limiting, so 1.5 arriving after 1.0 starts no animation.
    if (value == progress_) return;
    progress_ = value;
    auto bar = progressView_;
    // A view made by the constructor alone has no bar, so only the value is kept.
    if (!bar) return;
    // Uses the view's width at this moment: a 300-wide view at 0.25 gives a 75-wide bar.
    const double width = frame().size.width * value;
    View::animate(kAnimationDuration, 0, {.curve = kit::AnimationCurve::linear}, [&] {
        kit::Rect f = bar->frame();
        f.size.width = width;
        bar->setFrame(f);
    });
}
