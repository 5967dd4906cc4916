/*
 * Builds the settings rows in loadView, then in viewDidLoad orders them and drops the signed-in
 * rows for nobody. The table is served one cell per section from cells_. A tap is matched by cell
 * identity rather than position, so dropped rows never shift which action runs. Cache clearing and
 * sign-out go through the engine. The password segue marks its destination with type 3.
 */
#include "screens/account/IWSettingsViewController.h"

#include <cstdio>

#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Segue.h"
#include "screens/account/IWAccountForms.h"
#include "screens/account/IWPasswordSetViewController.h"
#include "ui/AlertCompletion.h"
#include "ui/ScrollInsets.h"

std::string IWSettingsViewController::sizeText(int64_t bytes) {
    char text[64];
    // For example, 5,242,880 bytes gives "5.00M" and 1,500,000 bytes gives "1.43M"; zero gives
    // "0.00M".
    std::snprintf(text, sizeof text, "%.2fM", static_cast<double>(bytes) / 1048576.0);
    return text;
}

void IWSettingsViewController::loadView() {
    IWBaseTableViewController::loadView();
    setTitle("设置");
    clearCell_ = IWAccountForms::makeRow("清除缓存");
    cacheSizeLabel_ = IWAccountForms::addLabel(clearCell_->contentView(), {255, 0, 100, 44}, "");
    cacheSizeLabel_->setTextAlignment(kit::TextAlignment::right);
    aboutCell_ = IWAccountForms::makeRow("关于Jorvista");
    passwordCell_ = IWAccountForms::makeRow("修改密码");
    agreementCell_ = IWAccountForms::makeRow("用户协议");
    logoutCell_ = IWAccountForms::makeRow("退出登录");
}

void IWSettingsViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView());
    // The size is read once here and is not measured again after clearing.
    cacheSizeLabel_->setText(sizeText(engine_->cacheSize()));
    // The storyboard's order; the signed-in rows (the fifth and the third) go for nobody.
    cells_ = {clearCell_, aboutCell_, passwordCell_, agreementCell_, logoutCell_};
    if (!engine_->isSignedIn()) {
        // The fifth row (sign-out) is erased before the third (password) so index 2 still points
        // at the password row. In the other order the sign-out row would have moved to index 3 and
        // index 4 would be out of range.
        cells_.erase(cells_.begin() + 4);
        cells_.erase(cells_.begin() + 2);
    }
    tableView()->reloadData();
}

size_t IWSettingsViewController::numberOfRows(kit::TableView&, size_t section) {
    // Each section holds exactly one row; a section past the list gets none.
    return section < cells_.size() ? 1 : 0;
}

std::shared_ptr<kit::TableViewCell> IWSettingsViewController::cellForRow(
    kit::TableView&, const kit::IndexPath& indexPath) {
    return indexPath.section < cells_.size() ? cells_[indexPath.section] : nullptr;
}

std::shared_ptr<kit::View> IWSettingsViewController::viewForHeader(kit::TableView&, size_t) {
    return IWAccountForms::clearView();
}

void IWSettingsViewController::didSelectRow(kit::TableView& table,
                                            const kit::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section >= cells_.size()) return;
    const auto& cell = cells_[indexPath.section];
    // Compared by pointer, so with only three rows the third section (the agreement) still reaches
    // the agreement segue.
    if (cell == clearCell_)
        clearClick();
    else if (cell == aboutCell_)
        triggerSegue(kAboutSegue, indexPath);
    else if (cell == passwordCell_)
        triggerSegue(kPasswordSegue, indexPath);
    else if (cell == agreementCell_)
        triggerSegue(kAgreementSegue, indexPath);
    else if (cell == logoutCell_)
        logoutBtnClick();
}

void IWSettingsViewController::clearClick() {
    // A second tap while a clear is running is ignored until the completion resets the flag.
    if (clearing_) return;
    clearing_ = true;
    engine_->clearCaches(
        kit::whileAlive(this, [](IWSettingsViewController& self, kit::Result<void>) {
            self.clearing_ = false;
            // The label shows zero rather than a new measurement; the result's value is not
            // checked.
            self.cacheSizeLabel_->setText(sizeText(0));
        }));
}

void IWSettingsViewController::logoutBtnClick() {
    auto alert = std::make_shared<kit::AlertView>(std::nullopt, "确定要退出登录？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                                  std::vector<std::string>{"退出"});
    // The handler holds the screen weakly and the engine strongly, so the sign-out still happens
    // if the screen has gone; only the pop needs the screen.
    std::weak_ptr<kit::ViewController> weak = weak_from_this();
    IW::showWithCompleteBlock(*alert, [weak, engine = engine_](int64_t index) {
        // Index 1 is "退出"; any other index, such as the cancel button, does nothing.
        if (index != 1) return;
        engine->logout();
        if (auto self = weak.lock())
            if (auto nav = self->navigationController()) nav->popToRoot(true);
    });
}

void IWSettingsViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseTableViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != kPasswordSegue) return;
    // Type 3 is set only when the destination really is a password screen; any other destination
    // is left as it is.
    if (auto password = std::dynamic_pointer_cast<IWPasswordSetViewController>(segue.destination()))
        password->setType(3);
}
