/*
 * A web page screen that shows the API host's page at a fixed path, titled "联系我们".
 */
#pragma once
#include <string>

#include "kit/base/TypeName.h"
#include "screens/account/IWWebPageViewController.h"

// The contact page of the API host.
class IWContactUsViewController : public IWWebPageViewController {
public:
    KIT_TYPE_NAME(IWContactUsViewController)

protected:
    std::string pagePath() const override { return "wx/share/jorv/about_us"; }
    std::string pageTitle() const override { return "联系我们"; }
};
