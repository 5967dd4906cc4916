/*
 * Builds the stock loading view for the nib registry and hands out instances through fromNib.
 * showLoadingViewIn pins it over a container and starts an endless pulse of the two logo views.
 * remove zooms and fades it, then detaches it once that animation ends.
 */
#include "app/IWDefaultLoadingView.h"

#include "kit/image/Image.h"
#include "kit/ui/Screen.h"

std::vector<std::shared_ptr<kit::View>> IWDefaultLoadingView::buildNib(const kit::Nib::Owner&) {
    // Sized to the screen at build time; showLoadingViewIn later pins it to the container's edges
    // instead.
    auto view = std::make_shared<IWDefaultLoadingView>(kit::Screen::main().bounds());
    view->setBackgroundColor(kit::Color::white());

    auto logo = std::make_shared<kit::ImageView>(kit::Image::named("loading_logo"));
    view->addSubview(logo);
    logo->makeConstraints([&](kit::ConstraintMaker& make) {
        make.centerX().equalTo(view);
        make.centerY().equalTo(view).offset(-20);
        make.size().equalTo(kit::Size{60, 60});
    });

    auto inverted = std::make_shared<kit::ImageView>(kit::Image::named("loading_logo_inverted"));
    view->addSubview(inverted);
    inverted->makeConstraints([&](kit::ConstraintMaker& make) {
        make.centerX().equalTo(view);
        // The reflection is anchored to the logo's bottom, so moving the logo moves both.
        make.top().equalTo(logo->bottomAnchor()).offset(4);
        make.size().equalTo(kit::Size{60, 16});
    });

    // The pulse reads these fields and skips any that are null, so a view built without them shows
    // no pulse.
    view->setLogoImageView(logo);
    view->setLogoInvertedView(inverted);
    return {view};
}

std::shared_ptr<IWDefaultLoadingView> IWDefaultLoadingView::fromNib() {
    // Each call makes a fresh owner, so every screen gets its own view; an empty nib or a failed
    // cast of the last view gives nullptr.
    auto views = kit::Nib::instantiate(kNibName, std::make_shared<IWDefaultLoadingView>());
    return views.empty() ? nullptr : std::dynamic_pointer_cast<IWDefaultLoadingView>(views.back());
}

void IWDefaultLoadingView::showLoadingViewIn(const std::shared_ptr<kit::View>& container, double) {
    // A null container leaves the view detached and unanimated.
    if (!container) return;
    container->addSubview(shared_from_this());
    remakeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(container); });
    loadingAnimate();
}

void IWDefaultLoadingView::loadingAnimate() {
    View::animate(kPulseDuration, 0,
                  {.curve = kit::AnimationCurve::easeIn, .repeat = true, .autoreverse = true}, [&] {
                      if (logoImageView_) {
                          logoImageView_->setTransform(
                              kit::AffineTransform::makeScale(kLogoPulseScale, kLogoPulseScale));
                      }
                      if (logoInvertedView_) {
                          logoInvertedView_->setTransform(kit::AffineTransform::makeScale(
                              kInvertedPulseScale, kInvertedPulseScale));
                      }
                  });
}

void IWDefaultLoadingView::remove() {
    // The completion holds self, so the view survives until it has left its superview even if the
    // screen drops it first.
    auto self = shared_from_this();
    View::animate(
        kRemoveDuration,
        [&] {
            setTransform(kit::AffineTransform::makeScale(kRemoveScale, kRemoveScale));
            setAlpha(kRemoveAlpha);
        },
        [self](bool) { self->removeFromSuperview(); });
}
