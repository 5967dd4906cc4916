#pragma once
#include <functional>
#include <memory>

#include "kit/ui/ViewController.h"
#include "records/IWUser.h"

class IWUC;

// What a sign-in gate's caller is told: whether somebody is signed in now, and the account.
using IWCheckUserCompletion = std::function<void(bool ok, IWUC& uc)>;

// The sign-in gate both base screens share (checkUser). Main thread only.
class IWSignInGate {
public:
    static constexpr const char* kStoryboard = "Auth";
    static constexpr kit::SceneId kScene{"idIWAuthNavigationViewController"};

    // The signed-in user, or nullptr. May block while the account fetches the user.
    static std::shared_ptr<IWUser> signedInUser();

    // Signed in: done(true) before returning, nothing shown. Otherwise the sign-in navigation
    // controller is presented from the screen, animated; once it is dismissed, refresh (when
    // given) receives the signed-in user or nullptr, then done receives whether somebody is
    // signed in. Each runs once. When the sign-in screens cannot be shown (no such scene, or
    // the screen already presents something), done(false) runs at once.
    static void check(const std::shared_ptr<kit::ViewController>& screen,
                      std::function<void(std::shared_ptr<IWUser>)> refresh,
                      IWCheckUserCompletion done);
};
