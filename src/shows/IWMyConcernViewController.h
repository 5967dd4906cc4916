#pragma once

#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"

// A screen of the user's lists that adds nothing to the base screen; no scene leads to it.
class IWMyConcernViewController : public IWBaseViewController {
public:
    KIT_TYPE_NAME(IWMyConcernViewController)
};
