/*
 * Serves two fixed HTML pages by exact path, a contact page and a user agreement, each wrapped by
 * page() in a UTF-8 document sized for phone screens; any other path gives nullopt.
 */
#include "peer/WebPages.h"

namespace jvpeer {

namespace {

// title serves as both the window title and the heading; title and body are inserted unescaped, so
// both must already be valid HTML.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n" + body +
           "</body>\n</html>\n";
}

}  // namespace

std::optional<std::string> webPage(const std::string& path) {
    if (path == "wx/share/jorv/about_us")
        return page("联系我们",
                    "<p>Jorvista：用短视频记录每一段旅程。</p>\n"
                    "<p>邮箱：hello@jorvista.example</p>\n<p>电话：400-000-0000</p>\n");
    if (path == "wx/share/jorv/use_protocol")
        return page("用户协议",
                    "<p>欢迎使用 Jorvista。使用本应用即表示你同意以下条款。</p>\n"
                    "<ol>\n<li>你发布的视频须为本人拍摄，且不侵犯他人权利。</li>\n"
                    "<li>请勿发布违法、低俗或与旅行无关的内容。</li>\n"
                    "<li>我们会依法保护你的个人信息。</li>\n</ol>\n");
    return std::nullopt;
}

}  // namespace jvpeer
