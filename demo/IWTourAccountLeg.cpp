/*
 * Walks the account road from the feed: the avatar opens the user centre, the demo credentials
 * sign in, then the profile, the collections and the settings are each opened and left again, and
 * the close button goes back to the feed. Every wait runs the shared run loop for at most
 * ctx.stepTimeout; reach() prints numbered steps, while the plain runUntil waits for each way back
 * print nothing. Screens are looked up through shown(), so each tap is made on a screen that has
 * finished appearing.
 */
#include <memory>
#include <string>

#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "screens/account/IWLoginViewController.h"
#include "screens/account/IWSettingsViewController.h"
#include "screens/account/IWUserCenterViewController.h"
#include "screens/account/IWUserInfoEditViewController.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWMyCollectViewController.h"

namespace {

// Answers the visible screen only when it is a Screen and its appearance has ended; one still
// coming in or going out counts as absent, so the waits below keep running until the transition is
// over.
template <class Screen>
std::shared_ptr<Screen> shown(const IWTourContext& ctx) {
    auto screen = std::dynamic_pointer_cast<Screen>(ctx.visibleViewController());
    if (screen && screen->appearanceState() == kit::AppearanceState::appeared) return screen;
    return nullptr;
}

// Fails when the view is missing, or when the injected tap neither made a control act nor was
// taken by a gesture recognizer, so a tap that did nothing is reported here rather than as the
// next step's timeout.
bool tap(IWTourContext& ctx, const std::shared_ptr<kit::View>& view, const std::string& what) {
    if (!view) return ctx.fail("there is no " + what + " to tap");
    auto result = kit::TouchInjector::tap(*view);
    if (!result.controlActed && !result.recognizer)
        return ctx.fail("the tap on " + what + " did nothing");
    return true;
}

// Back to the screen below in the user centre's navigation, by its bar's back button.
bool back(IWTourContext& ctx) {
    // Fails when the visible screen has no navigation controller or its bar has no back button to
    // tap.
    auto nav =
        ctx.visibleViewController() ? ctx.visibleViewController()->navigationController() : nullptr;
    if (!nav || !nav->navigationBar()->tapBackButton()) return ctx.fail("no way back");
    return true;
}

}  // namespace

bool IWTourAccountLeg(IWTourContext& ctx) {
    // The leg before may still be finishing its way back to the feed.
    std::shared_ptr<IWIndexViewController> feed;
    // feed is assigned inside the predicate, so the pointer used below is the one from the check
    // that succeeded.
    if (!ctx.loop->runUntil([&] { return (feed = shown<IWIndexViewController>(ctx)) != nullptr; },
                            ctx.stepTimeout))
        return ctx.fail("the account road starts on the feed");
    auto avatar = feed->navigationItem().leftBarButtonItem();
    // The avatar is the feed's left bar button item; a missing item or a tap() answering false
    // ends the leg.
    if (!avatar || !avatar->tap()) return ctx.fail("the feed has no avatar to tap");
    if (!ctx.reach("the user centre, nobody signed in",
                   [&] { return shown<IWUserCenterViewController>(ctx) != nullptr; }))
        return false;
    // The centre is kept so that later checks can require this same instance back on top after
    // sign-in and after each return.
    auto centre = shown<IWUserCenterViewController>(ctx);

    if (!tap(ctx, centre->regAndLoginButton(), "the sign-in button")) return false;
    if (!ctx.reach("the sign-in screen",
                   [&] { return shown<IWLoginViewController>(ctx) != nullptr; }))
        return false;
    auto login = shown<IWLoginViewController>(ctx);
    login->usernameTextField()->replaceText("demo");
    login->passwordTextField()->replaceText("jorvista");
    if (!tap(ctx, login->loginButton(), "the sign-in button")) return false;
    if (!ctx.reach("signed in as the demo account: the user centre filled", [&] {
            // Signed in means the same centre is on top again, its sign-in button hidden, and the
            // video button's title no longer "视频".
            return shown<IWUserCenterViewController>(ctx) == centre &&
                   centre->regAndLoginButton()->isHidden() &&
                   centre->videoButton()->currentTitle() != "视频";
        }))
        return false;

    if (!tap(ctx, centre->userInfoNextButton(), "the profile arrow")) return false;
    if (!ctx.reach("the profile",
                   [&] { return shown<IWUserInfoEditViewController>(ctx) != nullptr; }))
        return false;
    if (!tap(ctx, shown<IWUserInfoEditViewController>(ctx)->backButton(), "the back button"))
        return false;
    if (!ctx.loop->runUntil([&] { return shown<IWUserCenterViewController>(ctx) != nullptr; },
                            ctx.stepTimeout))
        return ctx.fail("the profile did not go back to the user centre");

    // Row 1 of section 0 opens the collections; the step counts only once that list holds data,
    // not merely once it appeared.
    if (!tap(ctx, centre->tableView()->cellForRow({0, 1}), "the collections row")) return false;
    if (!ctx.reach("the collections", [&] {
            auto list = shown<IWMyCollectViewController>(ctx);
            return list && !list->dataAry().empty();
        }))
        return false;
    if (!back(ctx)) return false;
    if (!ctx.loop->runUntil([&] { return shown<IWUserCenterViewController>(ctx) != nullptr; },
                            ctx.stepTimeout))
        return ctx.fail("the collections did not go back to the user centre");

    // Section 1, row 0 opens the settings; the step waits for exactly five cells, the rows its
    // title calls signed-in.
    if (!tap(ctx, centre->tableView()->cellForRow({1, 0}), "the settings row")) return false;
    if (!ctx.reach("the settings, with the signed-in rows", [&] {
            auto settings = shown<IWSettingsViewController>(ctx);
            return settings && settings->cells().size() == 5;
        }))
        return false;
    if (!back(ctx)) return false;
    if (!ctx.loop->runUntil([&] { return shown<IWUserCenterViewController>(ctx) != nullptr; },
                            ctx.stepTimeout))
        return ctx.fail("the settings did not go back to the user centre");

    // The road goes on from the feed.
    if (!tap(ctx, centre->closeButton(), "the close button")) return false;
    // The || prints the failure only when the feed did not come back in time; otherwise the leg
    // answers true.
    return ctx.loop->runUntil([&] { return shown<IWIndexViewController>(ctx) != nullptr; },
                              ctx.stepTimeout) ||
           ctx.fail("the user centre did not close");
}
