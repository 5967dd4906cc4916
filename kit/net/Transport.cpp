/*
 * Implements Transport's static entry points and TransferOptions::fromSettings. resolve builds an
 * absolute address with libcurl's URL parser and then vets its scheme and host. perform runs one
 * transfer on the calling thread through a private multi handle, relying on curl::Transfer::make
 * to set up the easy handle and on finish to turn the final CURLcode into a Result. start and
 * cancel hand work to the shared HttpEngine, and fromSettings turns the settings' seconds into the
 * options' limits.
 */
#include "kit/net/Transport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/base/Settings.h"
#include "kit/base/Try.h"
#include "kit/net/CurlTransfer.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/NetError.h"

namespace kit {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// Reads a seconds setting and returns whole milliseconds, at least 1. A missing, zero, negative or
// NaN value (the !(s > 0) test also catches NaN) takes the fallback. For example, 2.5 gives 2500
// ms, and 0.0004 rounds to 0 and becomes 1 ms.
std::chrono::milliseconds millisecondsSetting(const char* key, double fallbackSeconds) {
    double s = Settings::shared().getNumber(key, fallbackSeconds);
    if (!(s > 0)) s = fallbackSeconds;
    return std::chrono::milliseconds(std::max(1L, static_cast<long>(std::lround(s * 1000))));
}

// How long the blocking road waits for activity before it looks at the cancel flag again.
constexpr int kPollMs = 50;

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        // Compares names ignoring case and returns the first match. tolower goes through unsigned
        // char, so bytes above 0x7f do not cause undefined behaviour.
        if (field.size() == name.size() &&
            std::equal(field.begin(), field.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return std::nullopt;
}

TransferOptions TransferOptions::fromSettings(Deadline deadline) {
    TransferOptions options;
    Settings& settings = Settings::shared();
    options.connectTimeout = millisecondsSetting("net.connectTimeout", 10);
    options.caFile = settings.get("net.caFile", "");
    // An answer of the app is a few KiB, a cover a few hundred.
    const double mb = settings.getNumber("net.maxBodyMB", 32);
    // Values outside (0, 1e6) MB, including NaN, fall back to 32 MiB; for example, 0.5 gives
    // 524288 bytes.
    options.maxBodyBytes =
        mb > 0 && mb < 1e6 ? static_cast<uint64_t>(mb * 1024 * 1024) : uint64_t{32} << 20;
    switch (deadline) {
        case Deadline::Whole:
            options.totalTimeout = millisecondsSetting("net.requestTimeout", 30);
            break;
        // Rounds milliseconds up to whole seconds, so 1500 ms becomes 2 s and 1 ms becomes 1 s.
        case Deadline::Stall:
            // libcurl's own check works in whole seconds.
            options.stallTimeout = std::chrono::seconds(std::max(
                1L, static_cast<long>((millisecondsSetting("net.stallTimeout", 30).count() + 999) /
                                      1000)));
            break;
        case Deadline::Connect:
            break;
    }
    return options;
}

void Transport::initialise() {
    curl::initialise();
}

bool Transport::isLoopbackHost(const std::string& host) {
    std::string h = lower(host);
    // Strips the brackets that an IPv6 literal carries in a URL host, so "[::1]" matches "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h == "127.0.0.1" || h == "::1" || h == "localhost";
}

Result<std::string> Transport::resolve(const std::string& base, const std::string& path) {
    curl::Url u(curl_url());
    if (!u) return NetError::make(NetError::Unknown, "无法创建请求");
    if (!base.empty()) {
        std::string root = base;
        if (root.back() != '/') root += '/';
        if (curl_url_set(u.get(), CURLUPART_URL, root.c_str(), 0) != CURLUE_OK)
            return NetError::make(NetError::BadUrl, "无效的地址：" + base);
    }
    // A relative path is resolved against the URL already held; an absolute path replaces it.
    if (curl_url_set(u.get(), CURLUPART_URL, path.c_str(), 0) != CURLUE_OK)
        return NetError::make(NetError::BadUrl, "无效的地址：" + path);
    const std::string scheme = lower(part(u.get(), CURLUPART_SCHEME));
    const std::string host = part(u.get(), CURLUPART_HOST);
    if (scheme != "http" && scheme != "https")
        return NetError::make(NetError::UnsupportedUrl, "不支持的地址协议：" + scheme);
    if (host.empty()) return NetError::make(NetError::BadUrl, "地址缺少主机：" + path);
    if (scheme == "http" && !isLoopbackHost(host)) {
        return NetError::make(NetError::InsecureConnectionRefused,
                              "拒绝以明文http连接主机 " + host + "：只有本机地址可以不用https");
    }
    // Returns the full URL as libcurl normalises it.
    return part(u.get(), CURLUPART_URL);
}

Result<HttpResponse> Transport::perform(HttpRequest request, const TransferOptions& options) {
    const std::unique_ptr<curl::Transfer> made =
        KIT_TRY(curl::Transfer::make(std::move(request), options));
    curl::Transfer& transfer = *made;
    // At the end nothing new goes out.
    if (transfer.isCancelled()) return transfer.finish(CURLE_ABORTED_BY_CALLBACK);
    // A multi handle of its own rather than one blocking call, so a cancel flag is seen even
    // while nothing arrives.
    curl::Multi multi;
    if (!multi) return NetError::make(NetError::Unknown, "无法创建请求");
    curl_multi_add_handle(multi.get(), transfer.easy());
    // running starts at 1 so the loop runs at least once. curl_multi_perform then sets it to the
    // number of live handles, which is 0 once the transfer is done.
    int running = 1;
    while (running) {
        // A multi-level error leaves the loop with no completion message, so code keeps its
        // default.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (!running) break;
        if (transfer.isCancelled()) break;
        // Waits at most kPollMs for socket activity, which bounds how long a set cancel flag goes
        // unnoticed.
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    // The default result when no CURLMSG_DONE message is read: aborted if cancelled, otherwise a
    // generic failure. A done message replaces it with the transfer's own result.
    CURLcode code = transfer.isCancelled() ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) code = message->data.result;
    // Detaches the easy handle while multi still exists, before finish reads the transfer.
    curl_multi_remove_handle(multi.get(), transfer.easy());
    return transfer.finish(code);
}

Transport::TransferId Transport::start(HttpRequest request, TransferOptions options,
                                       Finish finish) {
    return HttpEngine::shared().start(std::move(request), std::move(options), std::move(finish));
}

void Transport::cancel(TransferId id) {
    HttpEngine::shared().cancel(id);
}

}  // namespace kit
