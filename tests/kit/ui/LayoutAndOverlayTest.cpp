/*
 * Covers constraint layout through makeConstraints, updateConstraints, remakeConstraints and
 * layoutIfNeeded, and how it meets transforms and animation blocks. It also covers a window's
 * layout on the next run-loop turn, ProgressHUD show and hide timing, button indices and delegate
 * calls in alerts and action sheets, and the reset of Screen and KeyboardManager settings. The
 * last test checks that images size image views. Time moves only through AppTest's advance and
 * runUntilIdle, so delays and fades are checked against a controlled clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/base/ProcessReset.h"
#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace {

using kit::ConstraintMaker;
using kit::Rect;
using kit::View;

class LayoutAndOverlayTest : public kit::testing::AppTest {};

TEST_F(LayoutAndOverlayTest, ConstraintsResolveToFrames) {
    struct Case {
        const char* name;
        std::function<void(View& v, const std::shared_ptr<View>& parent,
                           const std::shared_ptr<View>& sibling)>
            make;
        Rect want;
    };
    // Each case starts from a 300x400 parent and a sibling at (10,20,50,40), and the expected
    // frames follow from those numbers.
    const Case cases[] = {
        {"edges equal to the superview",
         [](View& v, auto& parent, auto&) {
             v.makeConstraints([&](ConstraintMaker& m) { m.edges().equalTo(parent); });
         },
         {0, 0, 300, 400}},
        {"edges with insets",
         [](View& v, auto& parent, auto&) {
             v.makeConstraints([&](ConstraintMaker& m) {
                 // Insets are top, left, bottom, right: x = 20, y = 10, width 300-20-40 = 240,
                 // height 400-10-30 = 360.
                 m.edges().equalTo(parent).insets({10, 20, 30, 40});
             });
         },
         {20, 10, 240, 360}},
        {"size and centre",
         [](View& v, auto& parent, auto&) {
             v.makeConstraints([&](ConstraintMaker& m) {
                 // Centred: x = (300-100)/2 = 100 and y = (400-50)/2 = 175.
                 m.size().equalTo(kit::Size{100, 50});
                 m.center().equalTo(parent);
             });
         },
         {100, 175, 100, 50}},
        {"below a sibling with an offset, half the parent's width",
         [](View& v, auto& parent, auto& sibling) {
             v.makeConstraints([&](ConstraintMaker& m) {
                 // The sibling's bottom is 20+40 = 60, plus 8 gives y = 68. The left edge matches
                 // the sibling's at 10, and the width is half of 300, 150.
                 m.top().equalTo(sibling->bottomAnchor()).offset(8);
                 m.left().equalTo(sibling);
                 m.width().equalTo(parent).multipliedBy(0.5);
                 m.height().equalTo(20);
             });
         },
         {10, 68, 150, 20}},
        {"right and bottom measured inward",
         [](View& v, auto& parent, auto&) {
             v.makeConstraints([&](ConstraintMaker& m) {
                 // The right edge sits at 300-5 = 295, so x = 285. inset(5) on the bottom acts
                 // like offset(-5): bottom 395, y = 385.
                 m.right().equalTo(parent).offset(-5);
                 m.bottom().equalTo(parent).inset(5);
                 m.size().equalTo(kit::Size{10, 10});
             });
         },
         {285, 385, 10, 10}},
        {"a bare number is a distance from the superview's corner",
         [](View& v, auto&, auto&) {
             v.makeConstraints([&](ConstraintMaker& m) {
                 m.left().equalTo(15);
                 m.top().equalTo(25);
                 m.width().equalTo(30);
                 m.height().equalTo(40);
             });
         },
         {15, 25, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect{0, 0, 300, 400});
        auto sibling = std::make_shared<View>(Rect{10, 20, 50, 40});
        auto v = std::make_shared<View>(Rect{1, 2, 3, 4});
        parent->addSubview(v);  // first, so it hangs off a sibling laid out after it
        parent->addSubview(sibling);
        c.make(*v, parent, sibling);
        // Layout is deferred: the constraints take effect only once the parent's pass runs.
        parent->layoutIfNeeded();
        EXPECT_EQ(v->frame(), c.want);
    }
}

// Layout sets the centre and the bounds and leaves the transform alone: a scaled or rotated view
// keeps its size, and what is constrained to its edges still covers it.
TEST_F(LayoutAndOverlayTest, ConstraintsLeaveTransformsOutOfLayout) {
    struct Case {
        const char* name;
        kit::AffineTransform transform;
        Rect wantFrame;  // the transformed bounding box, in the parent's coordinates
    };
    const double pi = std::acos(-1.0);
    // The frame is the bounding box about the centre (150,200). Scaling 300x400 by 1.5 gives
    // 450x600 at (150-225, 200-300). A quarter turn swaps the sides to 400x300 at (150-200,
    // 200-150).
    const Case cases[] = {
        {"scaled by 1.5 about its centre",
         kit::AffineTransform::makeScale(1.5, 1.5),
         {-75, -100, 450, 600}},
        {"rotated a quarter turn", kit::AffineTransform::makeRotation(pi / 2), {-50, 50, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect{0, 0, 300, 400});
        auto overlay = std::make_shared<View>();
        auto background = std::make_shared<View>();
        auto sibling = std::make_shared<View>();
        parent->addSubview(overlay);
        parent->addSubview(sibling);
        overlay->addSubview(background);
        overlay->makeConstraints([&](ConstraintMaker& m) { m.edges().equalTo(parent); });
        background->makeConstraints([&](ConstraintMaker& m) { m.edges().equalTo(overlay); });
        sibling->makeConstraints([&](ConstraintMaker& m) {
            m.top().equalTo(overlay->bottomAnchor());
            m.left().equalTo(overlay);
            m.size().equalTo(kit::Size{10, 10});
        });
        parent->layoutIfNeeded();
        overlay->setTransform(c.transform);
        // A later pass (the window's size settling, a remake) must not shrink the overlay.
        overlay->setNeedsLayout();
        parent->setNeedsLayout();
        parent->layoutIfNeeded();
        EXPECT_EQ(overlay->bounds(), (Rect{0, 0, 300, 400}));
        EXPECT_EQ(overlay->center(), (kit::Point{150, 200}));
        // Rotation by pi/2 goes through cos and sin, which leaves tiny rounding, so the frame is
        // compared within 1e-9.
        EXPECT_NEAR(overlay->frame().origin.x, c.wantFrame.origin.x, 1e-9);
        EXPECT_NEAR(overlay->frame().origin.y, c.wantFrame.origin.y, 1e-9);
        EXPECT_NEAR(overlay->frame().size.width, c.wantFrame.size.width, 1e-9);
        EXPECT_NEAR(overlay->frame().size.height, c.wantFrame.size.height, 1e-9);
        // The background lies in the overlay's own coordinates, so the overlay's transform does
        // not change its frame.
        EXPECT_EQ(background->frame(), (Rect{0, 0, 300, 400}));
        // A sibling hangs off the untransformed edges, as the platform's layout does.
        EXPECT_EQ(sibling->frame(), (Rect{0, 400, 10, 10}));

        // Relaying out with the transform already on (a remake mid-animation) keeps it all.
        overlay->remakeConstraints([&](ConstraintMaker& m) {
            // With 10-point insets the bounds become 280x380, and the centre stays at (150,200)
            // because the insets are symmetric.
            m.edges().equalTo(parent).insets({10, 10, 10, 10});
        });
        parent->layoutIfNeeded();
        EXPECT_EQ(overlay->bounds(), (Rect{0, 0, 280, 380}));
        EXPECT_EQ(overlay->center(), (kit::Point{150, 200}));
        overlay->layoutIfNeeded();
        EXPECT_EQ(background->frame(), (Rect{0, 0, 280, 380}));
    }
}

TEST_F(LayoutAndOverlayTest, UpdateChangesConstantsAndRemakeStartsAfresh) {
    auto parent = std::make_shared<View>(Rect{0, 0, 300, 400});
    auto v = std::make_shared<View>();
    parent->addSubview(v);
    v->makeConstraints([&](ConstraintMaker& m) {
        m.left().equalTo(parent).offset(10);
        m.top().equalTo(parent);
        m.size().equalTo(kit::Size{50, 50});
    });
    parent->layoutIfNeeded();
    EXPECT_EQ(v->frame(), (Rect{10, 0, 50, 50}));
    v->updateConstraints([&](ConstraintMaker& m) { m.left().equalTo(parent).offset(30); });
    // Still four constraints: updateConstraints changed the left constraint's constant rather than
    // adding a fifth.
    EXPECT_EQ(v->constraints().size(), 4u);
    parent->layoutIfNeeded();
    EXPECT_EQ(v->frame(), (Rect{30, 0, 50, 50}));
    v->remakeConstraints([&](ConstraintMaker& m) { m.edges().equalTo(parent); });
    // Remake dropped all four and edges adds four new ones.
    EXPECT_EQ(v->constraints().size(), 4u);
    parent->layoutIfNeeded();
    EXPECT_EQ(v->frame(), (Rect{0, 0, 300, 400}));
}

TEST_F(LayoutAndOverlayTest, WindowLaysOutOnTheNextTurnAndLabelsUseTheirTextSize) {
    auto window = std::make_shared<kit::Window>();
    window->makeKeyAndVisible();
    auto overlay = std::make_shared<View>();
    auto label = std::make_shared<kit::Label>();
    label->setFont(kit::Font::systemFont(10));
    label->setText("一二三");
    window->addSubview(overlay);
    overlay->addSubview(label);
    overlay->makeConstraints([&](ConstraintMaker& m) { m.edges().equalTo(window); });
    label->makeConstraints([&](ConstraintMaker& m) { m.center().equalTo(overlay); });
    // Nothing is laid out until the run loop turns, so the overlay still has a zero frame.
    EXPECT_EQ(overlay->frame(), (Rect{0, 0, 0, 0}));
    runUntilIdle();
    EXPECT_EQ(overlay->frame(), (Rect{0, 0, 375, 667}));
    // With the label at 30x12, centring in 375x667 gives x = (375-30)/2 = 172.5 and y = (667-12)/2
    // = 327.5.
    EXPECT_EQ(label->frame(), (Rect{172.5, 327.5, 30, 12}));

    // Inside an animation block a layout pass animates the frames it changes.
    kit::View::animate(0.3, [&] {
        label->updateConstraints(
            [&](ConstraintMaker& m) { m.center().equalTo(overlay).offset(10); });
        overlay->layoutIfNeeded();
    });
    // The offset of 10 moves both coordinates by 10. Inside an animation block the frame already
    // holds its final value, and the move is carried by a "position" animation on the layer.
    EXPECT_EQ(label->frame(), (Rect{182.5, 337.5, 30, 12}));
    EXPECT_NE(label->layer().animationForKey("position"), nullptr);
}

TEST_F(LayoutAndOverlayTest, HudShowsFadesAndHidesAfterADelayOnTheClock) {
    auto window = std::make_shared<kit::Window>();
    window->makeKeyAndVisible();
    auto hud = kit::ProgressHUD::forView(window);
    window->addSubview(hud);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setMode(kit::HUDMode::text);
    hud->setMargin(14);
    hud->setLabelText("网络连接失败，请检查网络！");
    hud->setLabelFont(kit::Font::systemFont(13));
    int hidden = 0;
    hud->setCompletion([&] { ++hidden; });
    // With the clock at zero, the hide is asked to start its fade after a 3.5s delay.
    hud->show(true);
    hud->hide(true, 3.5s);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(kit::ProgressHUD::hudsIn(*window).size(), 1u);
    advance(3.5s);
    EXPECT_TRUE(hud->isShowing());  // fading out
    // After the delay the HUD is still showing but its alpha is already at the target 0. It goes
    // away only once animationDuration more has passed.
    EXPECT_DOUBLE_EQ(hud->alpha(), 0);
    advance(kit::Duration(kit::ProgressHUD::animationDuration));
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hidden, 1);
    // Removal on hide takes the HUD out of the window, and the completion runs exactly once.
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*window).empty());
    EXPECT_EQ(hud->margin(), 14);
    EXPECT_EQ(hud->labelFont(), kit::Font::systemFont(13));
}

TEST_F(LayoutAndOverlayTest, ADelayedHideIsOutdatedByANewerShowOrHide) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    // showAddedTo sizes the HUD to the root's 100x100 bounds and defaults to indeterminate mode.
    auto hud = kit::ProgressHUD::showAddedTo(root, false);
    EXPECT_EQ(hud->frame(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(hud->mode(), kit::HUDMode::indeterminate);
    hud->hide(false, 1s);
    advance(500ms);
    hud->show(false);  // shown again: the pending hide no longer applies
    advance(1s);
    EXPECT_TRUE(hud->isShowing());
    // hideHUDFor returns true when it hid a HUD and false once none is left.
    EXPECT_TRUE(kit::ProgressHUD::hideHUDFor(root, false));
    EXPECT_FALSE(hud->isShowing());
    EXPECT_FALSE(kit::ProgressHUD::hideHUDFor(root, false));
    // The dump lists no HUD afterwards, only the root.
    EXPECT_EQ(kit::describe(*root), "View (0,0,100,100)\n");
}

TEST_F(LayoutAndOverlayTest, AlertsAndSheetsReportTheTappedIndex) {
    struct Recorder : kit::AlertViewDelegate, kit::ActionSheetDelegate {
        std::vector<std::string> log;
        void clickedButtonAtIndex(kit::AlertView& a, int64_t i) override {
            log.push_back("alert " + std::to_string(i) + " " + a.buttonTitle(i));
        }
        void clickedButtonAtIndex(kit::ActionSheet& s, int64_t i) override {
            log.push_back("sheet " + std::to_string(i) + " " + s.buttonTitle(i));
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto alert = std::make_shared<kit::AlertView>("提示", "确定退出？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(recorder),
                                                  "取消", std::vector<std::string>{"确定"});
    // The cancel button takes index 0 and the other titles follow from 1.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_FALSE(alert->tapButton(1));  // not shown
    alert->show();
    std::weak_ptr<kit::AlertView> watch = alert;
    alert.reset();
    // The test's own pointer is gone, yet visibleAlerts still holds the shown alert.
    ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);  // a shown alert stays alive
    // Index 2 is out of range for two buttons and is refused. Tapping index 1 dismisses the alert,
    // which clears visibleAlerts and releases the last owner.
    EXPECT_FALSE(kit::AlertView::visibleAlerts()[0]->tapButton(2));
    EXPECT_TRUE(kit::AlertView::visibleAlerts()[0]->tapButton(1));
    EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(watch.expired());

    auto root = std::make_shared<View>();
    auto sheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, std::weak_ptr<kit::ActionSheetDelegate>(recorder), "取消", "举报",
        std::vector<std::string>{"色情", "广告"});
    // In a sheet the destructive button comes first at 0, the other titles take 1 and 2, and
    // cancel is last at 3.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(root);
    EXPECT_EQ(sheet->shownInView(), root);
    EXPECT_TRUE(sheet->tapButton(3));
    // The delegate receives each tapped index with its title.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"alert 1 确定", "sheet 3 取消"}));
}

TEST_F(LayoutAndOverlayTest, ScreenAndKeyboardSettingsResetBetweenTests) {
    auto& screen = kit::Screen::main();
    // The defaults a fresh test sees: 375x667 points at scale 2.
    EXPECT_EQ(screen.bounds(), (Rect{0, 0, 375, 667}));
    EXPECT_EQ(screen.scale(), 2);
    screen.setSize({320, 568});
    // A new window takes its frame from the screen's current size.
    EXPECT_EQ(std::make_shared<kit::Window>()->frame(), (Rect{0, 0, 320, 568}));
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setShouldResignOnTouchOutside(true);
    keyboard.setKeyboardDistanceFromTextField(10);
    keyboard.setCanAdjustTextView(true);
    // resetProcessState restores the screen size and the keyboard settings changed just above.
    kit::resetProcessState();
    EXPECT_EQ(screen.bounds(), (Rect{0, 0, 375, 667}));
    EXPECT_FALSE(keyboard.shouldResignOnTouchOutside());
    EXPECT_FALSE(keyboard.canAdjustTextView());
}

TEST_F(LayoutAndOverlayTest, ImagesSizeImageViewsAndShowTheirNames) {
    auto logo = std::make_shared<kit::Image>(120, 80, kit::PixelFormat::RGBA8, 2.0);
    logo->setName("launch_logo");
    kit::Image::setNamedImageForTesting("launch_logo", logo);
    auto view = std::make_shared<kit::ImageView>(kit::Image::named("launch_logo"));
    // 120x80 pixels at scale 2.0 is 60x40 points, which becomes both the frame and the intrinsic
    // size.
    EXPECT_EQ(view->frame(), (Rect{0, 0, 60, 40}));
    EXPECT_EQ(view->intrinsicContentSize(), (kit::Size{60, 40}));
    auto button = std::make_shared<kit::Button>(Rect{0, 0, 100, 40});
    button->setImage(logo, kit::ControlState::selected);
    button->setSelected(true);
    auto root = std::make_shared<View>(Rect{0, 0, 200, 200});
    root->addSubview(view);
    root->addSubview(button);
    // describe prints an image by its name, and the button's selected state after it.
    EXPECT_EQ(kit::describe(*root),
              "View (0,0,200,200)\n"
              "  ImageView (0,0,60,40) image=launch_logo\n"
              "  Button (0,0,100,40) image=launch_logo selected\n");
}

}  // namespace
