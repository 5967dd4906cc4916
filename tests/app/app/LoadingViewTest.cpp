/*
 * Tests how a base view controller gets, shows and removes its loading view. NotingLoadingView is
 * a fake that records each call. LoadingScreen supplies its loading view through a std::function,
 * so each case can use the fake, the stock view built from its nib, or none at all. Loading the
 * screen's view is what triggers the show. The tests check the wait that is passed on, that
 * nothing covers the screen when no view is available, and how the stock view pulses and then
 * leaves on the clock that advance() moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "app/IWBaseViewController.h"
#include "app/IWDefaultLoadingView.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Nib.h"
#include "root/IWAppScenes.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// A loading view that only notes how it was shown.
class NotingLoadingView : public kit::View, public IWLoadingViewDelegate {
public:
    // Keeps the container and the wait so the test can compare them with the screen's root view
    // and the expected wait. The counter would catch a second show.
    void showLoadingViewIn(const std::shared_ptr<kit::View>& c, double wait) override {
        container = c;
        maxWait = wait;
        ++shows;
    }
    void remove() override { ++removes; }
    std::shared_ptr<kit::View> container;
    // -1 marks "never shown", because no case passes a negative wait.
    double maxWait = -1;
    int shows = 0;
    int removes = 0;
};

// A screen that answers getLoadingView (and maybe the wait) as the data screens do.
class LoadingScreen : public IWBaseViewController {
public:
    // When this is left empty, getLoadingView returns nullptr, which is the "screen has none"
    // case.
    std::function<std::shared_ptr<IWLoadingViewDelegate>()> makeLoadingView;
    std::optional<double> wait;
    std::shared_ptr<IWLoadingViewDelegate> getLoadingView() override {
        return makeLoadingView ? makeLoadingView() : nullptr;
    }
    std::optional<double> getLoadingViewMaxWaitTime() override { return wait; }
    // Stands in for a data response arriving. It removes the loading view the screen recorded, and
    // does nothing when loadingView() is null.
    void dataArrived() {
        if (auto v = loadingView()) v->remove();
    }
};

class LoadingViewTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        IWRegisterAppScenes();
    }
};

TEST_F(LoadingViewTest, TheScreenShowsItsLoadingViewWhenItsViewLoads) {
    struct Case {
        const char* name;
        std::optional<double> wait;
        double want;
    };
    // nullopt means the screen gives no wait of its own, and 30 is the wait expected in that case.
    // 12.5 checks that a screen's own value is passed on unchanged.
    const Case cases[] = {{"default wait", std::nullopt, 30}, {"screen's own wait", 12.5, 12.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto noting = std::make_shared<NotingLoadingView>();
        auto screen = std::make_shared<LoadingScreen>();
        // Captures noting by reference. The lambda is called during screen->view() below, within
        // this iteration.
        screen->makeLoadingView = [&] { return noting; };
        screen->wait = c.wait;
        EXPECT_EQ(noting->shows, 0);
        // Asking for the view loads it, and the show happens during that load. This is why shows
        // goes from 0 to 1 across this line.
        auto root = screen->view();
        EXPECT_EQ(noting->shows, 1);
        EXPECT_EQ(noting->container, root);
        EXPECT_EQ(noting->maxWait, c.want);
        EXPECT_EQ(screen->loadingView(), noting);
        EXPECT_EQ(screen->baseDelegate(), screen);
        EXPECT_EQ(screen->loadingDelegate(), screen);
        screen->dataArrived();
        EXPECT_EQ(noting->removes, 1);
    }
}

TEST_F(LoadingViewTest, WithoutALoadingViewNothingCoversTheScreen) {
    struct Case {
        const char* name;
        bool answers;
        bool nib;
    };
    const Case cases[] = {{"screen has none", false, true}, {"nib missing", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the nib removed, the screen still answers getLoadingView, yet the test expects no
        // loading view to be attached.
        if (!c.nib) kit::Nib::remove(IWDefaultLoadingView::kNibName);
        auto screen = std::make_shared<LoadingScreen>();
        if (c.answers) screen->makeLoadingView = [] { return IWDefaultLoadingView::fromNib(); };
        EXPECT_TRUE(screen->view()->subviews().empty());
        EXPECT_EQ(screen->loadingView(), nullptr);
        screen->dataArrived();  // nothing to remove, nothing happens
        // Moving one second on would expose any delayed step that adds a view later.
        advance(1s);
        EXPECT_TRUE(screen->view()->subviews().empty());
    }
}

TEST_F(LoadingViewTest, TheStockViewPulsesUntilRemovedThenGrowsAndFadesOut) {
    auto screen = std::make_shared<LoadingScreen>();
    screen->makeLoadingView = [] { return IWDefaultLoadingView::fromNib(); };
    auto root = screen->view();
    auto loading = std::dynamic_pointer_cast<IWDefaultLoadingView>(screen->loadingView());
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->superview(), root);
    root->layoutIfNeeded();
    EXPECT_EQ(loading->frame(), root->bounds());
    ASSERT_TRUE(loading->logoImageView() && loading->logoInvertedView());

    struct Pulse {
        std::shared_ptr<kit::View> view;
        double scale;
    };
    // Each logo pulses to its own scale: 0.8 for the image and 0.5 for the inverted view.
    const Pulse pulses[] = {{loading->logoImageView(), 0.8}, {loading->logoInvertedView(), 0.5}};
    // Minutes without data: still there, still pulsing.
    advance(5min);
    EXPECT_EQ(loading->superview(), root);
    for (const auto& p : pulses) {
        const auto* pulse = p.view->layer().animationForKey("transform");
        ASSERT_NE(pulse, nullptr);
        EXPECT_EQ(pulse->duration, 1.0);
        EXPECT_TRUE(pulse->repeatsForever());
        EXPECT_TRUE(pulse->autoreverses);
        EXPECT_EQ(pulse->curve, kit::AnimationCurve::easeIn);
        // The view's transform already holds the end scale while the repeating animation plays.
        EXPECT_EQ(p.view->transform(), kit::AffineTransform::makeScale(p.scale, p.scale));
    }

    screen->dataArrived();
    // Removal sets the end state at once: scale 2 and alpha 0.2. Only the detach waits.
    EXPECT_EQ(loading->transform(), kit::AffineTransform::makeScale(2, 2));
    EXPECT_DOUBLE_EQ(loading->alpha(), 0.2);
    // At 490 ms the view is still attached, and by 500 ms it is gone, so the exit lasts half a
    // second.
    advance(490ms);
    EXPECT_EQ(loading->superview(), root);
    advance(10ms);
    EXPECT_EQ(loading->superview(), nullptr);
    EXPECT_TRUE(root->subviews().empty());
}

}  // namespace
}  // namespace jvtest
