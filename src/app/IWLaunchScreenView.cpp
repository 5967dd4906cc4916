#include "app/IWLaunchScreenView.h"

#include "kit/image/Image.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Transform3D.h"

namespace {

// The overlay's bitmaps take longer to decode than the rest of the launch. Each starts fully
// transparent and only fades in, so they are decoded off the main thread and the first screen's
// request does not wait for them; a view shows its image from the turn after it is ready.
std::shared_ptr<kit::ImageView> transparentImage(const std::string& name) {
    // Side by side: the marks fade in at once and must not wait behind the full-screen background.
    static const auto queue = kit::DispatchQueue::concurrent("cn.jorvista.jorvista.launch", 3);
    auto view = std::make_shared<kit::ImageView>();
    kit::View::performWithoutAnimation([&] { view->setAlpha(0); });
    queue->async([name, weak = std::weak_ptr<kit::ImageView>(view)] {
        auto image = kit::Image::named(name);
        kit::dispatchMain([weak, image] {
            if (auto view = weak.lock()) view->setImage(image);
        });
    });
    return view;
}

}  // namespace

std::vector<std::shared_ptr<kit::View>> IWLaunchScreenView::buildNib(const kit::Nib::Owner&) {
    auto overlay = std::make_shared<IWLaunchScreenView>(kit::Screen::main().bounds());
    overlay->setBackgroundColor(kit::Color::white());

    auto bg = transparentImage("launch_bg");
    bg->setContentMode(kit::ContentMode::scaleAspectFill);
    overlay->addSubview(bg);
    bg->makeConstraints([&](kit::ConstraintMaker& make) { make.edges().equalTo(overlay); });

    auto logo = transparentImage("launch_logo");
    overlay->addSubview(logo);
    logo->makeConstraints([&](kit::ConstraintMaker& make) {
        make.centerX().equalTo(overlay);
        make.centerY().equalTo(overlay).offset(-60);
        make.size().equalTo(kit::Size{120, 120});
    });

    auto company = transparentImage("launch_company");
    overlay->addSubview(company);
    company->makeConstraints([&](kit::ConstraintMaker& make) {
        make.centerX().equalTo(overlay);
        make.bottom().equalTo(overlay).offset(-30);
        make.size().equalTo(kit::Size{160, 32});
    });

    overlay->setBgImageView(bg);
    overlay->setLogoImageView(logo);
    overlay->setCompanyImageView(company);
    return {overlay};
}

void IWLaunchScreenView::launchAnimate() {
    auto self = std::static_pointer_cast<IWLaunchScreenView>(shared_from_this());
    View::animate(
        kIntroDuration,
        [&] {
            if (logoImageView_) logoImageView_->setAlpha(1);
            if (companyImageView_) companyImageView_->setAlpha(1);
        },
        [self](bool) {
            View::animate(kBackgroundDuration, [&] {
                if (self->bgImageView_) self->bgImageView_->setAlpha(1);
            });
        });
    kit::Application::shared().perform(kRemoveAfter, [self] { self->remove(); });
}

void IWLaunchScreenView::remove() {
    auto self = std::static_pointer_cast<IWLaunchScreenView>(shared_from_this());
    View::animate(
        kRemoveDuration, 0, {.beginFromCurrentState = true},
        [&] {
            setAlpha(0);
            layer().setTransform(kit::Transform3D::makeScale(kRemoveScale, kRemoveScale, 1));
        },
        [self](bool) {
            self->removeFromSuperview();
            if (self->removalCompletion_) self->removalCompletion_();
        });
}
