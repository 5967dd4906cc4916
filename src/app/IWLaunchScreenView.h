#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/runtime/Duration.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

// The overlay laid over the window at launch: the logo and the company mark fade in, then the
// background; 4 s after it starts it scales up and fades out. The feed may take it away earlier
// with remove(). Loaded from the nib "IWLaunchScreenView".
class IWLaunchScreenView : public kit::View {
public:
    static constexpr const char* kNibName = "IWLaunchScreenView";
    static constexpr double kIntroDuration = 0.5;
    static constexpr double kBackgroundDuration = 1.5;
    static constexpr kit::Duration kRemoveAfter = std::chrono::seconds(4);
    static constexpr double kRemoveDuration = 0.6;
    static constexpr double kRemoveScale = 1.5;

    using View::View;
    KIT_TYPE_NAME(IWLaunchScreenView)

    // The nib's builder: one overlay the size of the screen with its three images, all of them
    // transparent until launchAnimate() raises them. The owner is not wired.
    static std::vector<std::shared_ptr<kit::View>> buildNib(const kit::Nib::Owner& owner);

    std::shared_ptr<kit::ImageView> logoImageView() const { return logoImageView_; }
    void setLogoImageView(std::shared_ptr<kit::ImageView> view) {
        logoImageView_ = std::move(view);
    }
    std::shared_ptr<kit::ImageView> companyImageView() const { return companyImageView_; }
    void setCompanyImageView(std::shared_ptr<kit::ImageView> view) {
        companyImageView_ = std::move(view);
    }
    std::shared_ptr<kit::ImageView> bgImageView() const { return bgImageView_; }
    void setBgImageView(std::shared_ptr<kit::ImageView> view) { bgImageView_ = std::move(view); }

    // Fades the logo and company mark in over 0.5 s, then the background over 1.5 s, and
    // schedules remove() 4.0 s from now on the main loop. The schedule is never cancelled: it
    // keeps the overlay alive until it has run, even when the feed removed it first.
    void launchAnimate();
    // Over 0.6 s from the current state: alpha to 0 and the layer scaled by 1.5; then off its
    // superview, and the removal completion runs.
    void remove();

    // Runs each time a removal has ended; whoever holds the overlay lets go of it there.
    void setRemovalCompletion(std::function<void()> done) { removalCompletion_ = std::move(done); }

private:
    std::shared_ptr<kit::ImageView> logoImageView_;
    std::shared_ptr<kit::ImageView> companyImageView_;
    std::shared_ptr<kit::ImageView> bgImageView_;
    std::function<void()> removalCompletion_;
};
