#pragma once
#include <string>

#include "screens/account/IWWebPageViewController.h"

// The contact page of the API host.
class IWContactUsViewController : public IWWebPageViewController {
public:
    std::string typeName() const override { return "IWContactUsViewController"; }

protected:
    std::string pagePath() const override { return "wx/share/jorv/about_us"; }
    std::string pageTitle() const override { return "联系我们"; }
};
