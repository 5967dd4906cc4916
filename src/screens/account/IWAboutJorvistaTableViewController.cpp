/*
 * The about screen. It shows a header with the app name and this build's version, and four one-row
 * sections. Rows open the agreement, open the contact page or start an update check. A check shows
 * a spinner, asks the engine, and then either swaps the spinner for a short text or offers to open
 * the newer version's address. That address is opened only if it is a web address.
 */
#include "screens/account/IWAboutJorvistaTableViewController.h"

#include <algorithm>
#include <cctype>

#include "kit/base/BundleInfo.h"
#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "screens/account/IWAccountForms.h"
#include "ui/AlertCompletion.h"
#include "ui/ScrollInsets.h"
#include "ui/Toast.h"

using namespace std::chrono_literals;

namespace {

// The scheme is lowercased before comparing, so "HTTPS" passes. An address that does not parse, or
// uses any other scheme, is refused.
bool isWebAddress(const std::string& address) {
    auto url = kit::Url::parse(address);
    if (!url) return false;
    std::string scheme = url->scheme();
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

}  // namespace

void IWAboutJorvistaTableViewController::loadView() {
    IWBaseTableViewController::loadView();
    setTitle("关于Jorvista");
    auto table = tableView();
    const double w = table->bounds().size.width;
    // The header is 160 points tall and as wide as the table. The name label sits at y 60 and the
    // version label at y 100.
    auto header = std::make_shared<kit::View>(kit::Rect{0, 0, w, 160});
    IWAccountForms::addLabel(header, {0, 60, w, 30}, "Jorvista", 22)
        ->setTextAlignment(kit::TextAlignment::center);
    versionLabel_ = IWAccountForms::addLabel(header, {0, 100, w, 20}, "", 13);
    versionLabel_->setTextAlignment(kit::TextAlignment::center);
    table->setTableHeaderView(header);
    // Four sections of one row each. The section index is what didSelectRow dispatches on.
    setStaticCells({{IWAccountForms::makeRow("功能介绍")},
                    {IWAccountForms::makeRow("用户协议")},
                    {IWAccountForms::makeRow("联系我们")},
                    {IWAccountForms::makeRow("检查更新")}});
}

void IWAboutJorvistaTableViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView());
    auto table = tableView();
    // The footer fills the screen's height minus 350 points, clamped at zero. For example, a
    // 667-point screen gives a 317-point footer, and a 320-point screen gives none.
    const double h = kit::Screen::main().bounds().size.height - 350;
    table->setTableFooterView(
        std::make_shared<kit::View>(kit::Rect{0, 0, table->bounds().size.width, h > 0 ? h : 0}));
    // versionLabel_ is created in loadView, which runs first. A short version of 1.2 with build 7
    // reads "V1.2.7".
    versionLabel_->setText("V" + kit::BundleInfo::shortVersion() + "." +
                           kit::BundleInfo::buildNumber());
}

void IWAboutJorvistaTableViewController::didSelectRow(kit::TableView& table,
                                                      const kit::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // The first section's row has no action here.
    if (indexPath.section == 1) triggerSegue(kAgreementSegue, indexPath);
    if (indexPath.section == 2) triggerSegue(kContactSegue, indexPath);
    if (indexPath.section == kUpdateSection) checkForUpdate();
}

void IWAboutJorvistaTableViewController::checkForUpdate() {
    // A tap during a running check is ignored, so no second spinner or request starts.
    if (engine_->isChecking()) return;  // one check at a time
    hud_ = kit::ProgressHUD::showAddedTo(view(), true);
    hud_->setMode(kit::HUDMode::indeterminate);
    hud_->setLabelText("版本获取中");
    // The result goes through whileAlive, so a controller that has gone receives no answer.
    engine_->checkForUpdate(kit::whileAlive(this, &IWAboutJorvistaTableViewController::didLookUp));
}

void IWAboutJorvistaTableViewController::showText(const std::string& text) {
    // The spinner gives way to the text where it stood.
    hud_->setRemoveFromSuperViewOnHide(true);
    hud_->hide(false);
    // hud_ now refers to the toast, which disappears after 600 ms.
    hud_ = IW::showToast(view(), text, {600ms, std::nullopt, std::nullopt});
}

void IWAboutJorvistaTableViewController::didLookUp(
    kit::Result<IWAboutJorvistaEngine::Update> update) {
    if (!update) return showText("版本获取失败！");
    if (!update->address) return showText("已是最新版本！");
    // When an update exists, the spinner hides with animation and the alert takes its place.
    hud_->hide(true);
    const std::string url = *update->address;
    auto alert = std::make_shared<kit::AlertView>(std::nullopt, "检测到新的版本，是否更新？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "确定",
                                                  std::vector<std::string>{"取消"});
    // The address is copied into the block. Index 0 is the first button passed to the alert, so
    // only that button can open the address, and only if it is a web address.
    IW::showWithCompleteBlock(*alert, [url](int64_t index) {
        if (index == 0 && isWebAddress(url)) kit::Application::shared().openURL(url);
    });
}
