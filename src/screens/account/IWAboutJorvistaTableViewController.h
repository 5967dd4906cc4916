#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseTableViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "screens/account/IWAboutJorvistaEngine.h"

// About the app: its version ("V" short version "." build number) and, in the fourth section,
// the update check against the application store's lookup service. An update is offered only
// when the store's version is newer; an answer without a result, version or address is a failed
// check; only http and https addresses go to the system. Main thread only.
class IWAboutJorvistaTableViewController : public IWBaseTableViewController {
public:
    static constexpr kit::SegueId kAgreementSegue{
        "idIWAboutJorvistaTableViewControllerToIWUserAgreementViewController"};
    static constexpr kit::SegueId kContactSegue{
        "idIWAboutJorvistaTableViewControllerToIWContactUsViewController"};
    static constexpr size_t kUpdateSection = 3;

    IWAboutJorvistaTableViewController()
        : IWBaseTableViewController(kit::TableViewStyle::grouped) {}
    KIT_TYPE_NAME(IWAboutJorvistaTableViewController)

    void loadView() override;
    void viewDidLoad() override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

    std::shared_ptr<kit::Label> versionLabel() const { return versionLabel_; }
    std::shared_ptr<kit::ProgressHUD> hud() const { return hud_; }

private:
    void checkForUpdate();
    void didLookUp(kit::Result<IWAboutJorvistaEngine::Update> update);
    void showText(const std::string& text);

    std::shared_ptr<kit::Label> versionLabel_;
    std::shared_ptr<kit::ProgressHUD> hud_;
    std::shared_ptr<IWAboutJorvistaEngine> engine_ = std::make_shared<IWAboutJorvistaEngine>();
};
