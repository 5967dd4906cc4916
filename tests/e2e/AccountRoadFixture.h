#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "screens/account/IWLoginViewController.h"
#include "screens/account/IWUserCenterViewController.h"
#include "shows/IWIndexViewController.h"
#include "tests/support/LaunchedAppTest.h"

namespace jvtest {

// The app launched for real on the manual clock against a peer on loopback that holds the demo
// content (the demo account "demo" / "jorvista" among it), the feed's first page in; the
// account screens are then driven by taps through the touch injector.
class AccountRoadTest : public LaunchedAppTest {
protected:
    static constexpr const char* kDemoUser = "demo";
    static constexpr const char* kDemoPassword = "jorvista";
    static constexpr const char* kDemoUid = "u-demo";

    void SetUp() override;

    // Turns the main loop (real I/O) and moves the clock on by small steps until done() holds.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lets animations and toasts run out: the clock moves on by the seconds.
    void settle(double seconds = 2);

    std::shared_ptr<kit::NavigationController> feedNav() const { return nav(); }
    // The navigation controller the feed presents (the user centre's), or nullptr.
    std::shared_ptr<kit::NavigationController> userCenterNav() const;
    template <class Screen>
    std::shared_ptr<Screen> topOf(const std::shared_ptr<kit::NavigationController>& nav) const {
        return nav ? std::dynamic_pointer_cast<Screen>(nav->topViewController()) : nullptr;
    }
    // The sign-in navigation presented over the user centre, or nullptr.
    std::shared_ptr<kit::NavigationController> authNav() const;

    // Waits for the screen to be on top of the sign-in or the user centre's navigation and to
    // have appeared; nullptr (with a failure) when it does not come.
    enum class On { auth, userCenter };
    template <class Screen>
    std::shared_ptr<Screen> waitForScreen(On on) {
        std::shared_ptr<Screen> screen;
        const bool shown = waitFor([&] {
            screen = topOf<Screen>(on == On::auth ? authNav() : userCenterNav());
            return screen && screen->appearanceState() == kit::AppearanceState::appeared;
        });
        EXPECT_TRUE(shown) << "the screen did not come up";
        return shown ? screen : nullptr;
    }

    // The feed's avatar: the user centre comes up.
    std::shared_ptr<IWUserCenterViewController> openUserCenter();
    // From a signed-out user centre: the sign-in screen comes up.
    std::shared_ptr<IWLoginViewController> openSignIn();
    // Signs in with a name and password from the sign-in screen and waits for it to close.
    void signIn(const std::string& username, const std::string& password);
    // From the feed: the user centre, the sign-in, the demo account; the user centre again.
    std::shared_ptr<IWUserCenterViewController> signInAsDemo();
    // Taps a row of a table in the user centre's navigation and waits for the screen it pushes.
    template <class Screen>
    std::shared_ptr<Screen> openRow(kit::TableView& table, kit::IndexPath row) {
        auto cell = table.cellForRow(row);
        EXPECT_TRUE(cell) << "row " << row.section << "," << row.row << " is not in view";
        if (!cell) return nullptr;
        tap(cell);
        return waitForScreen<Screen>(On::userCenter);
    }

    void tap(const std::shared_ptr<kit::View>& view);
    void type(const std::shared_ptr<kit::TextField>& field, const std::string& text);
    // The text of the newest toast on the view, or "".
    static std::string toastText(const std::shared_ptr<kit::View>& view);
};

}  // namespace jvtest
