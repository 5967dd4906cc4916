#pragma once

#include <string>

#include "app/IWBaseViewController.h"

// A screen of the user's lists that adds nothing to the base screen; no scene leads to it.
class IWMyConcernViewController : public IWBaseViewController {
public:
    std::string typeName() const override { return "IWMyConcernViewController"; }
};
