#include "screens/account/IWAboutJorvistaTableViewController.h"

#include <algorithm>
#include <cctype>

#include "config/IWConfig.h"
#include "kit/base/BundleInfo.h"
#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "screens/account/IWAccountForms.h"
#include "ui/AlertCompletion.h"
#include "ui/ScrollInsets.h"

using namespace std::chrono_literals;

namespace {

std::optional<std::vector<uint64_t>> components(const std::string& version) {
    std::vector<uint64_t> out;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        std::string part = version.substr(start, dot == std::string::npos ? dot : dot - start);
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        out.push_back(std::stoull(part));
        if (dot == std::string::npos) return out;
        start = dot + 1;
    }
}

bool isWebAddress(const std::string& address) {
    auto url = kit::Url::parse(address);
    if (!url) return false;
    std::string scheme = url->scheme();
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

}  // namespace

std::optional<int> IWAboutJorvistaTableViewController::compareVersions(const std::string& a,
                                                                       const std::string& b) {
    auto x = components(a);
    auto y = components(b);
    if (!x || !y) return std::nullopt;
    for (size_t i = 0; i < std::max(x->size(), y->size()); ++i) {
        const uint64_t p = i < x->size() ? (*x)[i] : 0;
        const uint64_t q = i < y->size() ? (*y)[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

void IWAboutJorvistaTableViewController::loadView() {
    IWBaseTableViewController::loadView();
    setTitle("关于Jorvista");
    auto table = tableView();
    const double w = table->bounds().size.width;
    auto header = std::make_shared<kit::View>(kit::Rect{0, 0, w, 160});
    IWAccountForms::addLabel(header, {0, 60, w, 30}, "Jorvista", 22)
        ->setTextAlignment(kit::TextAlignment::center);
    versionLabel_ = IWAccountForms::addLabel(header, {0, 100, w, 20}, "", 13);
    versionLabel_->setTextAlignment(kit::TextAlignment::center);
    table->setTableHeaderView(header);
    setStaticCells({{IWAccountForms::makeRow("功能介绍")},
                    {IWAccountForms::makeRow("用户协议")},
                    {IWAccountForms::makeRow("联系我们")},
                    {IWAccountForms::makeRow("检查更新")}});
}

void IWAboutJorvistaTableViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView());
    auto table = tableView();
    const double h = kit::Screen::main().bounds().size.height - 350;
    table->setTableFooterView(
        std::make_shared<kit::View>(kit::Rect{0, 0, table->bounds().size.width, h > 0 ? h : 0}));
    versionLabel_->setText("V" + kit::BundleInfo::shortVersion() + "." +
                           kit::BundleInfo::buildNumber());
}

void IWAboutJorvistaTableViewController::didSelectRow(kit::TableView& table,
                                                      const kit::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section == 1) triggerSegue(kAgreementSegue, indexPath);
    if (indexPath.section == 2) triggerSegue(kContactSegue, indexPath);
    if (indexPath.section == kUpdateSection) checkForUpdate();
}

void IWAboutJorvistaTableViewController::checkForUpdate() {
    if (lookup_) return;  // one check at a time
    hud_ = kit::ProgressHUD::showAddedTo(view(), true);
    hud_->setMode(kit::HUDMode::indeterminate);
    hud_->setLabelText("版本获取中");
    kit::HttpClient store({IWConfig::storeLookupRoot(), false});
    lookup_ = store.get("lookup", {{"id", IWConfig::storeAppId()}},
                        kit::whileAlive(this, &IWAboutJorvistaTableViewController::didLookUp));
}

void IWAboutJorvistaTableViewController::showFailure() {
    hud_->setMode(kit::HUDMode::text);
    hud_->setLabelText("版本获取失败！");
    hud_->hide(true, 600ms);
}

void IWAboutJorvistaTableViewController::didLookUp(const std::optional<nlohmann::json>& answer,
                                                   const std::optional<kit::Error>& error) {
    lookup_.reset();
    if (error || !answer || !answer->is_object()) return showFailure();
    const auto results = answer->find("results");
    if (results == answer->end() || !results->is_array() || results->empty() ||
        !(*results)[0].is_object())
        return showFailure();
    const auto& app = (*results)[0];
    const auto version = app.find("version");
    const auto address = app.find("trackViewUrl");
    if (version == app.end() || !version->is_string() || address == app.end() ||
        !address->is_string())
        return showFailure();
    auto order = compareVersions(version->get<std::string>(), kit::BundleInfo::shortVersion());
    if (!order) return showFailure();
    if (*order <= 0) {
        hud_->setMode(kit::HUDMode::text);
        hud_->setLabelText("已是最新版本！");
        hud_->hide(true, 600ms);
        return;
    }
    hud_->hide(true);
    const std::string url = address->get<std::string>();
    auto alert = std::make_shared<kit::AlertView>(std::nullopt, "检测到新的版本，是否更新？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "确定",
                                                  std::vector<std::string>{"取消"});
    IW::showWithCompleteBlock(*alert, [url](int64_t index) {
        if (index == 0 && isWebAddress(url)) kit::Application::shared().openURL(url);
    });
}
