/*
 * Drives the web view against a loopback HTTP server inside the app test harness. Each test starts
 * a load, then spins the run loop with runUntil until isLoading turns false. Only then does it
 * check the address, title, HTML, last error and the delegate's callback order. The title parser
 * is also tested on its own as a static function, without a view.
 */
#include <gtest/gtest.h>

#include "kit/testing/AppTest.h"
#include "kit/web/WebView.h"
#include "tests/kit/net/LoopbackServer.h"

namespace {

using jvtest::LoopbackServer;

class WebViewTest : public kit::testing::AppTest {};

// Keeps delegate callbacks as strings in arrival order, so a test can compare the whole sequence
// at once. A failure carries its code, e.g. "fail 404".
class Recorder : public kit::WebViewDelegate {
public:
    void didStartLoad(kit::WebView&) override { events.push_back("start"); }
    void didFinishLoad(kit::WebView&) override { events.push_back("finish"); }
    void didFailLoad(kit::WebView&, const kit::Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
    std::vector<std::string> events;
};

TEST_F(WebViewTest, LoadsThePageAndRecordsItsAddressAndTitle) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        // Only /missing answers 404. Every other path gets a page whose title has a newline,
        // padding, an upper-case tag and an entity, which the view must trim and decode.
        if (r.path == "/missing") return LoopbackServer::Reply::answer(404, "no", "text/plain");
        return LoopbackServer::Reply::answer(
            200, "<html><head><TITLE>\n 关于 &amp; 协议 </TITLE></head><body>hi</body></html>",
            "text/html; charset=utf-8");
    });
    auto web = std::make_shared<kit::WebView>();
    auto recorder = std::make_shared<Recorder>();
    web->setDelegate(recorder);

    web->loadRequest(server.baseUrl() + "page");
    // The view reports loading as soon as loadRequest returns, before the run loop has turned
    // once.
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->loadedURL(), server.baseUrl() + "page");
    EXPECT_EQ(web->title(), "关于 & 协议");
    EXPECT_NE(web->html().find("<body>hi</body>"), std::string::npos);

    web->loadRequest(server.baseUrl() + "missing");
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    ASSERT_TRUE(web->lastError());
    EXPECT_EQ(web->lastError()->code, 404);
    // An HTTP error status counts as a failed load: lastError holds the status, and the earlier
    // page's address stays.
    EXPECT_EQ(web->loadedURL(), server.baseUrl() + "page") << "a failed load replaced the page";
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish", "start", "fail 404"}));
}

TEST_F(WebViewTest, RefusesPlainHttpBeyondLoopbackAndOtherSchemes) {
    for (const char* address :
         {"http://example.com/", "file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        auto web = std::make_shared<kit::WebView>();
        web->loadRequest(address);
        ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
        EXPECT_TRUE(web->lastError());
        EXPECT_FALSE(web->loadedURL());
    }
}

TEST_F(WebViewTest, ALaterLoadOrAGoneViewDropsTheEarlierOutcome) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        return LoopbackServer::Reply::answer(200, "<title>" + r.path.substr(1) + "</title>",
                                             "text/html");
    });
    auto web = std::make_shared<kit::WebView>();
    web->loadRequest(server.baseUrl() + "first");
    web->loadRequest(server.baseUrl() + "second");
    // Both requests reached the server. The extra 100 ms of run loop gives a late answer to
    // "first" time to overwrite the title, which must not happen.
    ASSERT_TRUE(server.waitForRequests(2, 5));
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(web->title(), "second");

    auto gone = std::make_shared<kit::WebView>();
    gone->loadRequest(server.baseUrl() + "third");
    // The last reference goes while its request is in flight, so the answer that arrives
    // afterwards must be dropped without touching the destroyed view.
    gone.reset();
    ASSERT_TRUE(server.waitForRequests(3, 5));
    runUntil([] { return false; }, std::chrono::milliseconds(100));  // nothing to crash into
}

TEST(WebViewTitle, ReadsTheTitleElement) {
    EXPECT_EQ(kit::WebView::titleOf("<title>a</title>"), "a");
    EXPECT_EQ(kit::WebView::titleOf("<Title lang=\"zh\"> 用户协议 </title>"), "用户协议");
    // titleOf gives nullopt when there is no title element or it never closes.
    EXPECT_EQ(kit::WebView::titleOf("<p>no title</p>"), std::nullopt);
    EXPECT_EQ(kit::WebView::titleOf("<title>open"), std::nullopt);
    EXPECT_EQ(kit::WebView::titleOf("<title>&lt;b&gt;</title>"), "<b>");
}

}  // namespace
