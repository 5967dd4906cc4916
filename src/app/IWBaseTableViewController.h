#pragma once
#include <string>

#include "app/IWSignInGate.h"
#include "kit/base/TypeName.h"
#include "kit/ui/TableViewController.h"

// The base of the app's table screens: the sign-in gate alone (no refreshByUser, no loading
// view).
class IWBaseTableViewController : public kit::TableViewController {
public:
    using kit::TableViewController::TableViewController;
    KIT_TYPE_NAME(IWBaseTableViewController)

    // Runs done at once with true when somebody is signed in; otherwise presents the sign-in
    // screens and runs done with the outcome once they are dismissed.
    void checkUser(IWCheckUserCompletion done);
};
