#pragma once
#include <memory>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/web/WebView.h"

// A screen that is one web page of the API host: on load its web view loads the host's root
// address with the page's path appended. Main thread only.
class IWWebPageViewController : public IWBaseViewController {
public:
    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<kit::WebView> webView() const { return webView_; }
    // The root address of the API host with the path appended after one "/".
    static std::string pageAddress(const std::string& path);

protected:
    virtual std::string pagePath() const = 0;
    virtual std::string pageTitle() const = 0;

private:
    std::shared_ptr<kit::WebView> webView_;
};
