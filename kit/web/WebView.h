#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void didStartLoad(WebView&) {}
    virtual void didFinishLoad(WebView&) {}
    virtual void didFailLoad(WebView&, const Error& error) { (void)error; }
};

// The system web view, headless: it fetches the page (http and https, plain http to loopback
// only, as every request of the kit) on a worker thread and keeps what it loaded (the address,
// the page and its <title>) for a test to read; nothing is laid out or run. The outcome reaches
// the view on the main loop, and only while the view is alive and the load is its latest.
class WebView : public View {
public:
    using View::View;
    KIT_TYPE_NAME(WebView)
    void describeDetails(std::vector<std::string>& out) const override;

    // Main thread. Starts loading the address; a load under way is superseded.
    void loadRequest(const std::string& address);
    void stopLoading();

    bool isLoading() const { return loading_; }
    // The address asked for last, and the one whose page is shown (after a finished load).
    std::optional<std::string> requestedURL() const { return requested_; }
    std::optional<std::string> loadedURL() const { return loaded_; }
    // The shown page's text and its <title> (nullopt when it has none).
    const std::string& html() const { return html_; }
    std::optional<std::string> title() const { return title_; }
    std::optional<Error> lastError() const { return lastError_; }

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The <title> of an HTML text: entities &amp; &lt; &gt; &quot; &#39; decoded, white space
    // trimmed; nullopt without a title element.
    static std::optional<std::string> titleOf(const std::string& html);

private:
    void finished(uint64_t generation, const std::string& address, std::string body,
                  std::optional<Error> error);
    std::weak_ptr<WebViewDelegate> delegate_;
    std::optional<std::string> requested_;
    std::optional<std::string> loaded_;
    std::string html_;
    std::optional<std::string> title_;
    std::optional<Error> lastError_;
    bool loading_ = false;
    uint64_t generation_ = 0;
};

}  // namespace kit
