#include "kit/net/HttpCall.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "kit/base/Settings.h"
#include "kit/net/FormEncoding.h"
#include "kit/net/JsonAnswer.h"
#include "kit/net/LastRequest.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"

namespace kit {

void HttpCall::initialiseTransport() {
    static std::once_flag once;
    std::call_once(once, [] {
        // TLS writes to a connection the server has closed raise SIGPIPE, which would end the
        // process; libcurl leaves that to us on threaded use (CURLOPT_NOSIGNAL).
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
    std::string part(CURLUPart which) const {
        char* value = nullptr;
        if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
        std::string out(value);
        curl_free(value);
        return out;
    }
};

// The most a body may hold in memory ("net.maxBodyMB", 32 MiB by default; an answer of the app
// is a few KiB, a cover a few hundred). Read again with every call made.
std::atomic<uint64_t> bodyLimit{uint64_t{32} << 20};

void readBodyLimit() {
    const double mb = Settings::shared().getNumber("net.maxBodyMB", 32);
    bodyLimit = mb > 0 && mb < 1e6 ? static_cast<uint64_t>(mb * 1024 * 1024) : uint64_t{32} << 20;
}

long millisecondsSetting(const char* key, double fallbackSeconds) {
    double s = Settings::shared().getNumber(key, fallbackSeconds);
    if (!(s > 0)) s = fallbackSeconds;
    return std::max(1L, static_cast<long>(std::lround(s * 1000)));
}

// Loopback never goes through a proxy; the environment's own exceptions still hold.
std::string noProxyList() {
    std::string list = "127.0.0.1,localhost,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* env = std::getenv(name); env && *env) return list + "," + env;
    }
    return list;
}

}  // namespace

bool HttpCall::isLoopbackHost(const std::string& host) {
    std::string h = lower(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h == "127.0.0.1" || h == "::1" || h == "localhost";
}

std::variant<std::string, Error> HttpCall::resolve(const std::string& base,
                                                   const std::string& path) {
    UrlHandle u;
    if (!u.url) return NetError::make(NetError::Unknown, "无法创建请求");
    if (!base.empty()) {
        std::string root = base;
        if (root.back() != '/') root += '/';
        if (curl_url_set(u.url, CURLUPART_URL, root.c_str(), 0) != CURLUE_OK)
            return NetError::make(NetError::BadUrl, "无效的地址：" + base);
    }
    if (curl_url_set(u.url, CURLUPART_URL, path.c_str(), 0) != CURLUE_OK)
        return NetError::make(NetError::BadUrl, "无效的地址：" + path);
    const std::string scheme = lower(u.part(CURLUPART_SCHEME));
    const std::string host = u.part(CURLUPART_HOST);
    if (scheme != "http" && scheme != "https")
        return NetError::make(NetError::UnsupportedUrl, "不支持的地址协议：" + scheme);
    if (host.empty()) return NetError::make(NetError::BadUrl, "地址缺少主机：" + path);
    if (scheme == "http" && !isLoopbackHost(host)) {
        return NetError::make(NetError::InsecureConnectionRefused,
                              "拒绝以明文http连接主机 " + host + "：只有本机地址可以不用https");
    }
    return u.part(CURLUPART_URL);
}

std::variant<HttpCall, Error> HttpCall::make(Method method, const std::string& base,
                                             const std::string& path,
                                             const nlohmann::json& parameters, Mode mode,
                                             bool removesNullValues) {
    auto resolved = resolve(base, path);
    if (auto* error = std::get_if<Error>(&resolved)) return *error;
    HttpCall call;
    call.method_ = method;
    call.url_ = std::get<std::string>(std::move(resolved));
    call.removesNullValues_ = removesNullValues;
    std::string form = FormEncoding::encode(parameters);
    if (method == Method::Post) {
        call.body_ = std::move(form);
    } else if (!form.empty()) {
        size_t hash = call.url_.find('#');
        std::string fragment = hash == std::string::npos ? "" : call.url_.substr(hash);
        if (hash != std::string::npos) call.url_.resize(hash);
        call.url_ += (call.url_.find('?') == std::string::npos ? "?" : "&") + form + fragment;
    }
    readBodyLimit();
    call.connectTimeoutMs_ = millisecondsSetting("net.connectTimeout", 10);
    call.caFile_ = Settings::shared().get("net.caFile", "");
    if (mode == Mode::Blocking) {
        call.totalTimeoutMs_ = millisecondsSetting("net.requestTimeout", 30);
    } else {
        // The transfer's own check works in whole seconds.
        call.stallSeconds_ =
            std::max(1L, (millisecondsSetting("net.stallTimeout", 30) + 999) / 1000);
    }
    return call;
}

void HttpCall::configure(CURL* easy, curl_slist** headers) const {
    configureTransport(easy);
    curl_slist* list = nullptr;
    list = curl_slist_append(list, "Accept: application/json");
    list = curl_slist_append(list, "Accept-Language: zh-Hans-CN;q=1");
    list = curl_slist_append(list, "Expect:");
    if (method_ == Method::Post) {
        list = curl_slist_append(list,
                                 "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body_.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    *headers = list;
}

void HttpCall::configureTransport(CURL* easy) const {
    initialiseTransport();
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may only lead to https: following one must not undo the loopback rule.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyLimit.load()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxyList().c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Jorvista");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    if (totalTimeoutMs_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs_);
    if (stallSeconds_ > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
    }
}

size_t HttpCall::collect(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    // Past the limit the transfer stops (a write error) instead of filling memory.
    if (body->size() + size * count > bodyLimit.load()) return 0;
    body->append(data, size * count);
    return size * count;
}

Error HttpCall::errorFor(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return NetError::make(NetError::TimedOut, "请求超时");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NetError::make(NetError::CannotFindHost, "找不到服务器");
        case CURLE_COULDNT_CONNECT:
            return NetError::make(NetError::CannotConnectToHost, "无法连接服务器");
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return NetError::make(NetError::ConnectionLost, "网络连接已中断");
        case CURLE_PEER_FAILED_VERIFICATION:
            return NetError::make(NetError::ServerCertificateUntrusted, "服务器证书无效");
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return NetError::make(NetError::SecureConnectionFailed, "无法建立安全连接");
        case CURLE_UNSUPPORTED_PROTOCOL:
            return NetError::make(NetError::UnsupportedUrl, "不支持的地址协议");
        case CURLE_URL_MALFORMAT:
            return NetError::make(NetError::BadUrl, "无效的地址");
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            return NetError::make(NetError::DataLengthExceedsMaximum, "服务器返回的数据过大");
        case CURLE_TOO_MANY_REDIRECTS:
            return NetError::make(NetError::TooManyRedirects, "重定向次数过多");
        default:
            return NetError::make(NetError::Unknown,
                                  std::string("网络请求失败：") + curl_easy_strerror(code));
    }
}

HttpResult HttpCall::perform() const {
    initialiseTransport();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return HttpResult{std::nullopt, NetError::make(NetError::Unknown, "无法创建请求"), 0};
    curl_slist* headers = nullptr;
    std::string body;
    configure(easy.get(), &headers);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &HttpCall::collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    NetworkActivityIndicator::shared().incrementActivityCount();
    CURLcode code = curl_easy_perform(easy.get());
    NetworkActivityIndicator::shared().decrementActivityCount();
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    easy.reset();
    curl_slist_free_all(headers);
    HttpResult result = code == CURLE_OK ? JsonAnswer::read(status, body, removesNullValues_)
                                         : HttpResult{std::nullopt, errorFor(code), status};
    recordAsLast(result);
    return result;
}

void HttpCall::recordAsLast(const HttpResult& result) const {
    LastRequest::record(method_ == Method::Post ? "POST" : "GET", url_, result.statusCode,
                        result.error);
}

}  // namespace kit
