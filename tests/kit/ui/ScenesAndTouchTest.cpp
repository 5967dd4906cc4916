/*
 * Covers storyboards registered by name that build view controllers from per-scene factories and
 * run wired segues. It also covers nibs that build top-level views for an owner, the process reset
 * that empties both registries, and how injected taps are routed between controls, gesture
 * recognisers and their delegates. The last two tests check how a button picks its title and
 * colour from its control state and how it lays out its image and title. The typed scene and segue
 * ids are shared by the storyboard test and ListScene.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <type_traits>
#include <vector>

#include "kit/base/ProcessReset.h"
#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"

namespace {

using kit::Rect;
using kit::Storyboard;
using kit::View;
using kit::ViewController;

class ScenesAndTouchTest : public kit::testing::AppTest {};

constexpr kit::SceneId kNavScene{"nav"};
constexpr kit::SceneId kListScene{"list"};
constexpr kit::SceneId kDetailScene{"detail"};
constexpr kit::SceneId kMissingScene{"missing"};
constexpr kit::SegueId kShowDetail{"showDetail"};
constexpr kit::SegueId kOpenModal{"openModal"};
constexpr kit::SegueId kNowhere{"nowhere"};

// A scene id is never a segue id, nor made from a bare text without saying which it is.
static_assert(!std::is_convertible_v<kit::SegueId, kit::SceneId>);
static_assert(!std::is_convertible_v<kit::SceneId, kit::SegueId>);
static_assert(!std::is_convertible_v<const char*, kit::SceneId>);
static_assert(!std::is_convertible_v<std::string, kit::SegueId>);
// Equality is usable at compile time, so ids compare inside constant expressions.
static_assert(kit::SceneId{"a"} == kit::SceneId{"a"} && kit::SceneId{"a"} != kit::SceneId{"b"});

// A scene that records what its segues are asked and given.
class ListScene : public ViewController {
public:
    // allow decides every shouldPerformSegue answer. asked and prepared keep, in call order, what
    // the test compares afterwards.
    bool allow = true;
    std::vector<std::string> asked;
    std::vector<std::string> prepared;
    bool shouldPerformSegue(kit::SegueId id, const std::any&) override {
        asked.push_back(id.str());
        return allow;
    }
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override {
        // std::any_cast by value throws std::bad_any_cast unless the sender holds exactly an
        // int64_t, which is why the test passes int64_t{7} and not a plain 7.
        auto id = std::any_cast<int64_t>(sender);
        prepared.push_back(segue.identifier().str() + ":" + std::to_string(id) + "->" +
                           segue.destination()->sceneIdentifier().str());
        // Titling the destination after the sender lets the test see which sender reached the
        // pushed or presented scene.
        segue.destination()->setTitle("show " + std::to_string(id));
    }
};

TEST_F(ScenesAndTouchTest, StoryboardsBuildScenesByIdentifierAndRunSegues) {
    auto board = Storyboard::define("Main");
    board
        ->addScene(kNavScene,
                   [] {
                       auto nav = std::make_shared<kit::NavigationController>();
                       // The navigation scene looks the board up by name when it is built, not
                       // when it is defined, so it gets whatever board is registered as Main at
                       // that moment.
                       nav->setViewControllers(
                           {Storyboard::named("Main")->instantiateViewController(kListScene)},
                           false);
                       return nav;
                   })
        .addScene(kListScene, [] { return std::make_shared<ListScene>(); })
        .addScene(kDetailScene, [] { return std::make_shared<ViewController>(); })
        .setInitialScene(kNavScene)
        .addSegue(kListScene, kShowDetail, kDetailScene, kit::SegueKind::show)
        .addSegue(kListScene, kOpenModal, kDetailScene, kit::SegueKind::present);

    // An unknown board name or scene id gives null rather than throwing.
    EXPECT_EQ(Storyboard::named("Auth"), nullptr);
    EXPECT_EQ(board->instantiateViewController(kMissingScene), nullptr);
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(
        board->instantiateInitialViewController());
    ASSERT_NE(nav, nullptr);
    auto window = std::make_shared<kit::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // The list scene came from the nested lookup inside the navigation factory, yet it still knows
    // its board and its own scene id.
    auto list = std::dynamic_pointer_cast<ListScene>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->storyboard(), board);
    EXPECT_EQ(list->sceneIdentifier(), kListScene);

    // Wired segues ask first; refused, nothing happens.
    list->allow = false;
    EXPECT_FALSE(list->triggerSegue(kShowDetail, int64_t{7}));
    EXPECT_TRUE(list->prepared.empty());
    // Segues by code are not asked.
    EXPECT_TRUE(list->performSegue(kShowDetail, int64_t{7}));
    // The single entry in asked comes from the refused trigger; performSegue went straight to
    // prepareForSegue.
    EXPECT_EQ(list->asked, std::vector<std::string>{"showDetail"});
    EXPECT_EQ(list->prepared, std::vector<std::string>{"showDetail:7->detail"});
    // The show segue pushes with a transition, so time is advanced by its duration before the
    // stack holds two controllers.
    advance(ViewController::transitionDuration);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "show 7");

    // Popping without animation returns to the list at once, ready for the modal segue.
    nav->pop(false);
    list->allow = true;
    EXPECT_TRUE(list->triggerSegue(kOpenModal, int64_t{8}));
    // The presented scene is reached through the navigation controller and carries the title set
    // from sender 8.
    EXPECT_EQ(nav->presentedViewController()->title(), "show 8");
    // An id with no segue from this scene fails, even though performSegue skips the question.
    EXPECT_FALSE(list->performSegue(kNowhere, int64_t{1}));

    // Defining a storyboard again replaces it.
    Storyboard::define("Main");
    EXPECT_FALSE(Storyboard::named("Main")->hasScene(kListScene));
}

class LaunchView : public View {
public:
    using View::View;
    // Counts awakeFromNib calls so the test can see that each view built by the nib wakes once.
    int awoken = 0;
    void awakeFromNib() override { ++awoken; }
};

TEST_F(ScenesAndTouchTest, NibsMakeTopLevelViewsWiredToTheirOwner) {
    struct Owner {
        std::shared_ptr<View> logo;
    };
    // The builder wires the outlet itself. It casts the owner back to Owner, so it must be handed
    // one, and it skips the wiring when no owner is given.
    kit::Nib::define("IWLaunchScreenView", [](const kit::Nib::Owner& owner) {
        auto first = std::make_shared<View>();
        auto last = std::make_shared<LaunchView>(Rect{0, 0, 375, 667});
        auto logo = std::make_shared<LaunchView>();
        last->addSubview(logo);
        if (owner) std::static_pointer_cast<Owner>(owner)->logo = logo;
        return std::vector<std::shared_ptr<View>>{first, last};
    });
    auto owner = std::make_shared<Owner>();
    auto views = kit::Nib::instantiate("IWLaunchScreenView", owner);
    ASSERT_EQ(views.size(), 2u);
    auto last = std::dynamic_pointer_cast<LaunchView>(views.back());
    ASSERT_NE(last, nullptr);
    // The top-level view and the logo nested inside it both woke once, so waking reaches subviews
    // and not only the returned views.
    EXPECT_EQ(last->awoken, 1);
    ASSERT_NE(owner->logo, nullptr);
    EXPECT_EQ(std::static_pointer_cast<LaunchView>(owner->logo)->awoken, 1);
    // A nib that was never defined yields an empty list instead of failing.
    EXPECT_TRUE(kit::Nib::instantiate("IWDefaultLoadingView").empty());
    EXPECT_FALSE(kit::Nib::exists("IWDefaultLoadingView"));
}

TEST_F(ScenesAndTouchTest, RegistriesAreEmptiedByTheReset) {
    Storyboard::define("Auth");
    kit::Nib::define("X",
                     [](const kit::Nib::Owner&) { return std::vector<std::shared_ptr<View>>{}; });
    // The reset clears storyboards and nibs alike, so definitions from one test cannot reach the
    // next.
    kit::resetProcessState();
    EXPECT_EQ(Storyboard::named("Auth"), nullptr);
    EXPECT_FALSE(kit::Nib::exists("X"));
}

TEST_F(ScenesAndTouchTest, TouchesGoToTheTopmostViewAndControlsWinOverAncestorTaps) {
    auto window = std::make_shared<kit::Window>();
    window->makeKeyAndVisible();
    // The card is a 200-point square at the origin. The button covers 10..90 by 10..50 inside it,
    // and the cover fills the card's lower-right quarter, 100..200 both ways, and is added last so
    // it is topmost there.
    auto card = std::make_shared<View>(Rect{0, 0, 200, 200});
    auto button = std::make_shared<kit::Button>(Rect{10, 10, 80, 40});
    auto cover = std::make_shared<View>(Rect{100, 100, 100, 100});
    window->addSubview(card);
    card->addSubview(button);
    card->addSubview(cover);
    std::vector<std::string> log;
    card->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
        [&](kit::GestureRecognizer&) { log.push_back("card tap"); }));
    button->addAction(kit::ControlEvent::touchUpInside,
                      [&](kit::Control&) { log.push_back("button"); });

    struct Case {
        const char* name;
        std::function<void()> setup;
        kit::Point at;
        std::vector<std::string> want;
    };
    // The loop restores the button's enabled and hidden flags but not its recognisers. The case
    // that adds a recogniser to the button must therefore stay after every case that expects the
    // button's own action; only the outside tap follows it.
    const Case cases[] = {
        {"button wins over the ancestor's tap", [] {}, {20, 20}, {"button"}},
        {"elsewhere on the card the tap fires", [] {}, {150, 20}, {"card tap"}},
        {"a view laid over the card takes the touch but has no action",
         [] {},
         {150, 150},
         {"card tap"}},
        {"a disabled button lets the touch through",
         [&] { button->setEnabled(false); },
         {20, 20},
         {"card tap"}},
        {"a hidden button lets the touch through",
         [&] { button->setHidden(true); },
         {20, 20},
         {"card tap"}},
        {"a recogniser on the button itself wins and cancels the action",
         [&] {
             button->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
                 [&](kit::GestureRecognizer&) { log.push_back("button tap"); }));
         },
         {20, 20},
         {"button tap"}},
        {"outside the window nothing happens", [] {}, {400, 20}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->setEnabled(true);
        button->setHidden(false);
        log.clear();
        c.setup();
        // The card sits at the window's origin, so these points read the same in the card's space.
        kit::TouchInjector::tap(*window, c.at);
        EXPECT_EQ(log, c.want);
    }
}

TEST_F(ScenesAndTouchTest, TappingAViewHitsItsMiddleAndDelegatesCanRefuseTouches) {
    struct Refuses : kit::GestureRecognizerDelegate {
        bool gestureRecognizerShouldReceiveTouch(kit::GestureRecognizer&, View&) override {
            return false;
        }
    };
    // inner lies at 100..150 in root, so tapping it hits its middle: (125, 125) in root and (25,
    // 25) in inner's own space.
    auto root = std::make_shared<View>(Rect{0, 0, 300, 300});
    auto inner = std::make_shared<View>(Rect{100, 100, 50, 50});
    root->addSubview(inner);
    int taps = 0;
    kit::Point where;
    auto tap = std::make_shared<kit::TapGestureRecognizer>([&](kit::GestureRecognizer& r) {
        ++taps;
        where = r.locationIn(inner.get());
    });
    // The recogniser is on root, not inner: the touch lands on inner and root's tap still fires.
    root->addGestureRecognizer(tap);
    auto result = kit::TouchInjector::tap(*inner);
    EXPECT_EQ(result.hitView, inner.get());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(where, (kit::Point{25, 25}));
    auto refuses = std::make_shared<Refuses>();
    tap->setDelegate(refuses);
    result = kit::TouchInjector::tap(*inner);
    // With the delegate refusing the touch, no recogniser claims the tap and the handler does not
    // run.
    EXPECT_EQ(result.recognizer, nullptr);
    EXPECT_EQ(taps, 1);
}

TEST_F(ScenesAndTouchTest, ButtonStatesFallBackToNormal) {
    auto b = std::make_shared<kit::Button>(Rect{0, 0, 100, 40});
    // Only the normal and selected titles are set, and the colour only for normal, so lookups in
    // other states fall back to normal.
    b->setTitle("拍照");
    b->setTitle("已选", kit::ControlState::selected);
    b->setTitleColor(kit::Color(1, 156 / 255.0, 13 / 255.0));
    b->setTag(2);
    EXPECT_EQ(b->currentTitle(), "拍照");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "已选");
    EXPECT_EQ(b->titleLabel()->text(), "已选");
    // The selected state has no colour of its own, so the normal colour is returned.
    EXPECT_EQ(b->currentTitleColor(), kit::Color(1, 156 / 255.0, 13 / 255.0));
    b->setEnabled(false);  // selected | disabled has no title of its own
    EXPECT_EQ(b->currentTitle(), "拍照");
    // describe prints the title in use, then the flags that are set, then the tag.
    EXPECT_EQ(kit::describe(*b), "Button (0,0,100,40) title=\"拍照\" selected disabled tag=2\n");
}

TEST_F(ScenesAndTouchTest, ButtonLaysOutImageAndTitleByAlignmentAndInsets) {
    auto hook = std::make_shared<kit::Image>(20, 10);
    struct Case {
        const char* name;
        kit::ContentHorizontalAlignment align;
        kit::EdgeInsets titleInsets;
        kit::EdgeInsets imageInsets;
        double imageX;
        double titleX;
    };
    // Title "ab" in system 10: 5.56 + 5.56 = 11.12, laid out 12 wide after rounding up.
    const Case cases[] = {
        {"centred", kit::ContentHorizontalAlignment::center, {}, {}, 84, 104},
        {"left", kit::ContentHorizontalAlignment::left, {}, {}, 0, 20},
        {"right", kit::ContentHorizontalAlignment::right, {}, {}, 168, 188},
        {"left with a title pulled back and the image pushed right",
         kit::ContentHorizontalAlignment::left,
         {0, -8, 0, 0},
         {0, 165, 0, 0},
         165,
         12},
    };
    // Content is the image then the title, 20 + 12 = 32 wide. Centred in 200 it starts at (200 -
    // 32) / 2 = 84, with the title at 104; right-aligned it starts at 168 and 188. Vertically, the
    // 10-high image gets y 15 and the 12-high title y 14, both centred in 40. In the last case,
    // the title's left inset of -8 moves it from 20 to 12, and the image's inset of 165 moves it
    // from 0 to 165.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button per case keeps one case's alignment and insets from carrying over.
        auto b = std::make_shared<kit::Button>(Rect{0, 0, 200, 40});
        b->setTitle("ab");
        b->titleLabel()->setFont(kit::Font::systemFont(10));
        b->setImage(hook);
        b->setContentHorizontalAlignment(c.align);
        b->setTitleEdgeInsets(c.titleInsets);
        b->setImageEdgeInsets(c.imageInsets);
        // Layout runs now so the frames can be read.
        b->layoutIfNeeded();
        EXPECT_EQ(b->imageView()->frame(), (Rect{c.imageX, 15, 20, 10}));
        EXPECT_EQ(b->titleLabel()->frame(), (Rect{c.titleX, 14, 12, 12}));
    }
}

}  // namespace
