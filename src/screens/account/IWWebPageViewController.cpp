/*
 * Shows one page of the API host in a web view sized to the main screen. viewDidLoad sets the
 * subclass's title and loads pageAddress(pagePath()).
 */
#include "screens/account/IWWebPageViewController.h"

#include "config/IWConfig.h"
#include "kit/ui/Screen.h"

std::string IWWebPageViewController::pageAddress(const std::string& path) {
    std::string root = IWConfig::apiRoot();
    if (root.empty() || root.back() != '/') root += '/';
    return root + path;
}

void IWWebPageViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    root->setFrame(kit::Screen::main().bounds());
    webView_ = std::make_shared<kit::WebView>(root->bounds());
    root->addSubview(webView_);
}

void IWWebPageViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    setTitle(pageTitle());
    webView_->loadRequest(pageAddress(pagePath()));
}
