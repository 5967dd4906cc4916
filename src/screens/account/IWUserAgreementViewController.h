#pragma once
#include <string>

#include "screens/account/IWWebPageViewController.h"

// The user agreement, a page of the API host.
class IWUserAgreementViewController : public IWWebPageViewController {
public:
    std::string typeName() const override { return "IWUserAgreementViewController"; }

protected:
    std::string pagePath() const override { return "wx/share/jorv/use_protocol"; }
    std::string pageTitle() const override { return "用户协议"; }
};
