/*
 * Launches the app and follows the overlay the delegate places over the window. The logo and
 * company mark fade in over 0.5 s, then the background fades in over 1.5 s, and at 4.0 s the
 * overlay fades out for 0.6 s while scaling to 1.5. The feed can remove the overlay earlier. The
 * tests also check the bundle images shown and what happens when the overlay's nib is missing or
 * unusable. The test clock moves only through advance, so the timings are checked exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "AppShellTest.h"
#include "app/IWLaunchScreenView.h"
#include "kit/image/Image.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Transform3D.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

class LaunchOverlayTest : public AppShellTest {
protected:
    // This uses EXPECT and not ASSERT, so a failed launch still returns, possibly null, and each
    // caller asserts on the result.
    std::shared_ptr<IWLaunchScreenView> launchOverlay() {
        EXPECT_TRUE(launch());
        auto overlay = delegate->launchView();
        EXPECT_NE(overlay, nullptr);
        return overlay;
    }
    // This is true only when the overlay's direct superview is the window itself.
    static bool onWindow(const std::shared_ptr<IWLaunchScreenView>& overlay, kit::Window& window) {
        return overlay->superview().get() == &window;
    }
    // -1 stands for no animation under the key, so it can never be confused with a real duration.
    static double duration(const kit::View& view, const char* key) {
        const auto* animation = view.layer().animationForKey(key);
        return animation ? animation->duration : -1;
    }
};

// Timeline: 250 ms plus 250 ms ends the 0.5 s fade-in, 3.49 s more reaches 3.99 s, 10 ms reaches
// the 4.0 s fade-out, and 590 ms plus 10 ms reaches 4.6 s, when the overlay leaves the window.
TEST_F(LaunchOverlayTest, WithoutTheFeedTheOverlayLeavesFourSecondsInPlusTheFade) {
    auto overlay = launchOverlay();
    ASSERT_NE(overlay, nullptr);
    auto logo = overlay->logoImageView();
    auto company = overlay->companyImageView();
    auto bg = overlay->bgImageView();
    ASSERT_TRUE(logo && company && bg);

    // The logo and company mark fade in first; the background waits for them.
    EXPECT_EQ(duration(*logo, "opacity"), 0.5);
    EXPECT_EQ(duration(*company, "opacity"), 0.5);
    EXPECT_EQ(duration(*bg, "opacity"), -1);
    EXPECT_EQ(bg->alpha(), 0);
    advance(250ms);
    EXPECT_GT(logo->layer().presentationOpacity(), 0);
    EXPECT_LT(logo->layer().presentationOpacity(), 1);

    advance(250ms);
    EXPECT_EQ(logo->layer().presentationOpacity(), 1);
    EXPECT_EQ(company->layer().presentationOpacity(), 1);
    EXPECT_EQ(duration(*bg, "opacity"), 1.5);
    // The alpha is already the model's final value while the 1.5 s animation is still presenting
    // the fade.
    EXPECT_EQ(bg->alpha(), 1);

    advance(3.49s);  // 3.99 s
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_EQ(overlay->layer().animationForKey("opacity"), nullptr);

    advance(10ms);  // 4.0 s: the fade begins
    EXPECT_EQ(duration(*overlay, "opacity"), 0.6);
    EXPECT_EQ(overlay->alpha(), 0);
    EXPECT_EQ(overlay->layer().transform(), kit::Transform3D::makeScale(1.5, 1.5, 1));
    EXPECT_TRUE(onWindow(overlay, *window()));
    EXPECT_EQ(delegate->launchView(), overlay);

    advance(590ms);
    EXPECT_TRUE(onWindow(overlay, *window()));
    advance(10ms);  // 4.6 s
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(delegate->launchView(), nullptr);

    // After the removal, neither the window nor the delegate nor any pending timer may keep the
    // overlay alive.
    std::weak_ptr<IWLaunchScreenView> weak = overlay;
    overlay.reset();
    advance(10s);
    EXPECT_TRUE(weak.expired()) << "nothing keeps the overlay once it has gone";
}

// The logo fades from 0 to 0.5 s and the background from 0.5 to 2.0 s. A feed answering at 200 ms
// or at 1 s therefore finds images still fading, while one at 2.5 s does not. The feed's removal
// must win, and the removal scheduled for 4.0 s must change nothing.
TEST_F(LaunchOverlayTest, TheFeedsEarlyRemovalStandsAndTheScheduledOneChangesNothing) {
    struct Case {
        const char* name;
        kit::Duration feedAnswersAt;
        bool imagesStillFading;
    };
    const Case cases[] = {
        {"while the logo fades in", 200ms, true},
        {"while the background fades in", 1s, true},
        {"after the intro", 2.5s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto overlay = launchOverlay();
        ASSERT_NE(overlay, nullptr);
        advance(c.feedAnswersAt);

        // The feed removes the overlay only while the delegate still has it.
        ASSERT_NE(delegate->launchView(), nullptr);
        delegate->launchView()->remove();
        bool fading = overlay->logoImageView()->layer().animationForKey("opacity") ||
                      overlay->bgImageView()->layer().animationForKey("opacity");
        EXPECT_EQ(fading, c.imagesStillFading);
        EXPECT_EQ(duration(*overlay, "opacity"), 0.6);
        EXPECT_EQ(overlay->alpha(), 0);
        EXPECT_EQ(overlay->layer().transform(), kit::Transform3D::makeScale(1.5, 1.5, 1));

        advance(600ms);
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(delegate->launchView(), nullptr);
        auto subviewsAfter = window()->subviews();

        // The scheduled removal still runs at 4.0 s, on the overlay already gone.
        advance(4s - c.feedAnswersAt - 600ms + 300ms);
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(overlay->alpha(), 0);
        EXPECT_EQ(overlay->layer().presentationOpacity(), 0);
        EXPECT_EQ(delegate->launchView(), nullptr);
        // This reaches 4.6 s, when a scheduled fade would have finished.
        advance(300ms);
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(delegate->launchView(), nullptr);
        EXPECT_EQ(window()->subviews(), subviewsAfter);
        std::weak_ptr<IWLaunchScreenView> weak = overlay;
        overlay.reset();
        advance(1s);
        EXPECT_TRUE(weak.expired()) << "the scheduled removal was the last to hold it";
    }
}

// The images are decoded asynchronously, so runUntil waits for all three. Each must equal the
// image the bundle gives under its name.
TEST_F(LaunchOverlayTest, TheOverlayShowsTheBundleImagesOnceTheyAreDecoded) {
    auto overlay = launchOverlay();
    ASSERT_NE(overlay, nullptr);
    auto bg = overlay->bgImageView();
    auto logo = overlay->logoImageView();
    auto company = overlay->companyImageView();
    ASSERT_TRUE(bg && logo && company);
    ASSERT_TRUE(runUntil([&] { return bg->image() && logo->image() && company->image(); }));
    EXPECT_EQ(bg->image(), kit::Image::named("launch_bg"));
    EXPECT_EQ(bg->image()->name(), "launch_bg");
    EXPECT_EQ(logo->image(), kit::Image::named("launch_logo"));
    EXPECT_EQ(company->image(), kit::Image::named("launch_company"));
    EXPECT_EQ(bg->alpha(), 0) << "the background stays hidden until the intro has played";
}

// A missing nib, one with no views, or one whose view is not the overlay must all give a visible
// window with no overlay. The root view controller's view must be the window's only subview, and
// it must still be the only one after the 4.0 s removal time has passed.
TEST_F(LaunchOverlayTest, AMissingOrEmptyNibShowsNoOverlay) {
    struct Case {
        const char* name;
        std::optional<kit::Nib::Builder> nib;  // nullopt: no nib at all
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", kit::Nib::Builder([](const kit::Nib::Owner&) {
             return std::vector<std::shared_ptr<kit::View>>{};
         })},
        {"not an overlay", kit::Nib::Builder([](const kit::Nib::Owner&) {
             return std::vector<std::shared_ptr<kit::View>>{std::make_shared<kit::View>()};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.nib) {
            kit::Nib::define(IWLaunchScreenView::kNibName, *c.nib);
        } else {
            kit::Nib::remove(IWLaunchScreenView::kNibName);
        }
        EXPECT_TRUE(launch());
        EXPECT_EQ(delegate->launchView(), nullptr);
        ASSERT_NE(window(), nullptr);
        EXPECT_FALSE(window()->isHidden());
        ASSERT_EQ(window()->subviews().size(), 1u);
        EXPECT_EQ(window()->subviews()[0], window()->rootViewController()->view());
        advance(5s);
        EXPECT_EQ(window()->subviews().size(), 1u);
    }
}

}  // namespace
}  // namespace jvtest
