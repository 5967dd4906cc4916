#pragma once
#include <string>

#include "kit/base/TypeName.h"
#include "screens/account/IWWebPageViewController.h"

// The user agreement, a page of the API host.
class IWUserAgreementViewController : public IWWebPageViewController {
public:
    KIT_TYPE_NAME(IWUserAgreementViewController)

protected:
    std::string pagePath() const override { return "wx/share/jorv/use_protocol"; }
    std::string pageTitle() const override { return "用户协议"; }
};
