#pragma once
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseTableViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "screens/account/IWSettingsEngine.h"

// The settings: the summed size of the image, disk and video caches and their clearing, the
// about screen and the agreement, and for a signed-in user the password change and the sign-out.
// One section per row. The size is measured once, on load; clearing ends with "0.00M", set on the
// main loop after the three caches have reported. Main thread only.
class IWSettingsViewController : public IWBaseTableViewController {
public:
    static constexpr kit::SegueId kPasswordSegue{
        "idIWSettingsViewControllerToIWPasswordSetViewController"};
    static constexpr kit::SegueId kAboutSegue{
        "idIWSettingsViewControllerToIWAboutJorvistaTableViewController"};
    static constexpr kit::SegueId kAgreementSegue{
        "idIWSettingsViewControllerToIWUserAgreementViewController"};

    IWSettingsViewController() : IWBaseTableViewController(kit::TableViewStyle::grouped) {}
    KIT_TYPE_NAME(IWSettingsViewController)

    void loadView() override;
    void viewDidLoad() override;

    void clearClick();
    void logoutBtnClick();
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    // "%.2fM" of bytes / 2^20.
    static std::string sizeText(int64_t bytes);

    std::shared_ptr<kit::Label> cacheSizeLabel() const { return cacheSizeLabel_; }
    const std::vector<std::shared_ptr<kit::TableViewCell>>& cells() const { return cells_; }
    std::shared_ptr<kit::TableViewCell> clearCell() const { return clearCell_; }
    std::shared_ptr<kit::TableViewCell> aboutCell() const { return aboutCell_; }
    std::shared_ptr<kit::TableViewCell> passwordCell() const { return passwordCell_; }
    std::shared_ptr<kit::TableViewCell> agreementCell() const { return agreementCell_; }
    std::shared_ptr<kit::TableViewCell> logoutCell() const { return logoutCell_; }

    // Table: one section per cell.
    size_t numberOfSections(kit::TableView&) override { return cells_.size(); }
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<double> heightForRow(kit::TableView&, const kit::IndexPath&) override {
        return 44;
    }
    std::optional<double> heightForHeader(kit::TableView&, size_t) override { return 10; }
    std::shared_ptr<kit::View> viewForHeader(kit::TableView&, size_t section) override;
    std::optional<double> heightForFooter(kit::TableView&, size_t) override { return 0.1; }
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

private:
    std::shared_ptr<kit::Label> cacheSizeLabel_;
    std::vector<std::shared_ptr<kit::TableViewCell>> cells_;
    std::shared_ptr<kit::TableViewCell> clearCell_, aboutCell_, passwordCell_, agreementCell_,
        logoutCell_;
    bool clearing_ = false;
    std::shared_ptr<IWSettingsEngine> engine_ = std::make_shared<IWSettingsEngine>();
};
