#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseTableViewController.h"
#include "kit/net/HttpTask.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"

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
    std::string typeName() const override { return "IWAboutJorvistaTableViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

    // Dot-separated numeric versions compared component by component (a missing one is 0):
    // negative, zero or positive as a is older, equal or newer than b; nullopt when either is
    // not such a version.
    static std::optional<int> compareVersions(const std::string& a, const std::string& b);

    std::shared_ptr<kit::Label> versionLabel() const { return versionLabel_; }
    std::shared_ptr<kit::ProgressHUD> hud() const { return hud_; }

private:
    void checkForUpdate();
    void didLookUp(const std::optional<nlohmann::json>& answer,
                   const std::optional<kit::Error>& error);
    void showFailure();

    std::shared_ptr<kit::Label> versionLabel_;
    std::shared_ptr<kit::ProgressHUD> hud_;
    std::shared_ptr<kit::HttpTask> lookup_;
};
