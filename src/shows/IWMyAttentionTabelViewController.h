#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseTableViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "shows/IWMyAttentionEngine.h"

// The users the signed-in user follows, loaded once per screen and again after each unfollow
// the server confirms; a failed load keeps the list it had. Each row unfollows its user after
// an alert. Main thread only.
class IWMyAttentionTabelViewController : public IWBaseTableViewController {
public:
    KIT_TYPE_NAME(IWMyAttentionTabelViewController)
    void loadView() override;
    void viewDidLoad() override;

    void loadData();
    void unAttentionBtnClick(const kit::Button& button);

    const std::vector<IWRespAttentionUserListDetail>& dataAry() const { return dataAry_; }
    // The list's loads: only the newest answer for the account still signed in is shown.
    const IWNewestAnswer& listAnswers() const { return engine_->answers(); }

    size_t numberOfSections(kit::TableView&) override { return 1; }
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<double> heightForRow(kit::TableView&, const kit::IndexPath&) override;

private:
    std::vector<IWRespAttentionUserListDetail> dataAry_;
    std::shared_ptr<IWMyAttentionEngine> engine_ = std::make_shared<IWMyAttentionEngine>();
};
