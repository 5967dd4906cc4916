#pragma once
#include <memory>

#include "records/IWUser.h"

// What a screen may answer after the sign-in screens have gone. Only screens that show the
// signed-in user's own state (the show detail) do something here.
class IWBaseViewControllerDelegate {
public:
    virtual ~IWBaseViewControllerDelegate() = default;
    // The signed-in user, or nullptr when the sign-in was cancelled or failed.
    virtual void refreshByUser(std::shared_ptr<IWUser> user) { (void)user; }
};
