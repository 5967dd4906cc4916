/*
 * Sets up libcurl once per process and wraps each request in a Transfer whose easy handle is
 * configured from the request and the options, with its callbacks pointed back at the Transfer.
 * While a multi handle drives it, onHeader gathers each header block into pending_ and moves only
 * a final one into response_, handing it to onHead once. onBody keeps or streams the body, onRead
 * feeds a streamed upload, and onProgress polls for cancellation. A callback that stops the
 * transfer records why through stopWith, and finish() prefers that reason over the CURLcode's own
 * mapping.
 */
#include "kit/net/CurlTransfer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "kit/base/Try.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/net/Transport.h"
#include "kit/runtime/WorkInFlight.h"

namespace kit::curl {

namespace {
// Atomic because callbacks on any transfer thread read it through isCancelled() while the orderly
// end sets it elsewhere.
std::atomic<bool> processEndingFlag{false};
}  // namespace

void setProcessEnding(bool value) {
    processEndingFlag = value;
}

bool processEnding() {
    return processEndingFlag;
}

// Every configure() calls this, and call_once keeps the signal change, the global init and the
// work-in-flight registration to a single run.
void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        // TLS writes to a connection the server has closed raise SIGPIPE, which would end the
        // process; libcurl leaves that to us on threaded use (CURLOPT_NOSIGNAL).
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Blocking transfers see the end through processEnding(); their callers, not the
        // engine, say when their answers have been handed over.
        registerWorkInFlight([] { HttpEngine::shared().cancelAllForProcessEnd(); },
                             [] { return HttpEngine::shared().activeCount() > 0; });
    });
}

// Codes outside the listed cases become Unknown with libcurl's own text appended. A write error
// usually comes from onBody returning 0, but finish() reaches this mapping only when no callback
// recorded a reason first.
Error errorFor(CURLcode code) {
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
        case CURLE_ABORTED_BY_CALLBACK:
            return NetError::make(NetError::Cancelled, "请求已取消");
        default:
            return NetError::make(NetError::Unknown,
                                  std::string("网络请求失败：") + curl_easy_strerror(code));
    }
}

namespace {

// Strips spaces, tabs, CR and LF at both ends, so " text/html\r" becomes "text/html"; an all-blank
// input gives an empty string.
std::string trim(std::string_view s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// Loopback never goes through a proxy; the environment's own exceptions still hold.
std::string noProxyList() {
    std::string list = "127.0.0.1,localhost,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* env = std::getenv(name); env && *env) return list + "," + env;
    }
    return list;
}

// With FOLLOWLOCATION on, libcurl goes on to the Location for these statuses, so their heads are
// not final; a 3xx without Location counts as final and is delivered.
bool isFollowedRedirect(const HttpResponse& head) {
    const long s = head.status;
    return (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
           head.header("Location").has_value();
}

Error cancelled() {
    return NetError::make(NetError::Cancelled, "请求已取消");
}

}  // namespace

// Activity is counted only after resolve and configure have both succeeded, and counted_ is set
// with it, so the destructor decrements only what was incremented.
Result<std::unique_ptr<Transfer>> Transfer::make(HttpRequest request, TransferOptions options) {
    request.url = KIT_TRY(Transport::resolve("", request.url));
    std::unique_ptr<Transfer> transfer(new Transfer(std::move(request), std::move(options)));
    if (auto error = transfer->configure()) return *error;
    if (transfer->options_.countsAsActivity) {
        NetworkActivityIndicator::shared().incrementActivityCount();
        transfer->counted_ = true;
    }
    return transfer;
}

Transfer::Transfer(HttpRequest request, TransferOptions options)
    : request_(std::move(request)), options_(std::move(options)) {}

Transfer::~Transfer() {
    // The handle goes before what it points to (header list, multipart body).
    easy_.reset();
    if (counted_) NetworkActivityIndicator::shared().decrementActivityCount();
}

// The caller's own flag and the process-wide end both count, so either stops the transfer at its
// next callback.
bool Transfer::isCancelled() const {
    return (options_.cancelled && options_.cancelled->load()) || processEnding();
}

// The timeouts are clamped to at least 1, because libcurl reads 0 as no limit or its default. A
// configured 0 therefore still limits the transfer. The stall rule aborts when fewer than 1 byte
// per second moves for the stall time.
std::optional<Error> Transfer::configure() {
    initialise();
    easy_.reset(curl_easy_init());
    if (!easy_) return NetError::make(NetError::Unknown, "无法创建请求");
    CURL* e = easy_.get();
    curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may only lead to https: following one must not undo the loopback rule.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The handle copies the texts.
    if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxyList().c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Jorvista");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     std::max<long>(1, static_cast<long>(options_.connectTimeout.count())));
    if (options_.totalTimeout)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         std::max<long>(1, static_cast<long>(options_.totalTimeout->count())));
    if (options_.stallTimeout) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max<long>(1, static_cast<long>(options_.stallTimeout->count())));
    }
    // An answer that says up front it is too large fails before its first byte.
    if (options_.maxBodyBytes && !options_.onBody)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(*options_.maxBodyBytes));
    // An empty string makes libcurl offer every encoding it supports and decode the body before
    // onBody sees it.
    if (options_.decodesContent) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (options_.acceptsBareAnswers) curl_easy_setopt(e, CURLOPT_HTTP09_ALLOWED, 1L);

    // Each header goes in as "name: value". "Expect:" with no value removes the header libcurl
    // would otherwise add to POST bodies.
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request_.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    // The servers answer at once; waiting for a "100 Continue" would only add a pause.
    list = curl_slist_append(list, "Expect:");
    headers_.reset(list);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());

    // CURLOPT_POSTFIELDS does not copy, so it points into request_, which the Transfer holds for
    // as long as the handle lives.
    if (auto* bytes = std::get_if<std::string>(&request_.body)) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, bytes->data());
    } else if (auto* parts = std::get_if<std::vector<MultipartPart>>(&request_.body)) {
        mime_.reset(curl_mime_init(e));
        if (!mime_) return NetError::make(NetError::Unknown, "无法创建请求");
        for (const auto& p : *parts) {
            curl_mimepart* part = curl_mime_addpart(mime_.get());
            curl_mime_name(part, p.name.c_str());
            if (p.file) {
                if (curl_mime_filedata(part, p.file->c_str()) != CURLE_OK)
                    return NetError::make(NetError::Unknown,
                                          "无法读取要发送的文件：" + p.file->filename().string());
            } else {
                curl_mime_data(part, p.data.data(), p.data.size());
            }
            if (p.filename) curl_mime_filename(part, p.filename->c_str());
            if (p.contentType) curl_mime_type(part, p.contentType->c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, mime_.get());
    } else if (auto* source = std::get_if<BodySource>(&request_.body)) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source->length));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, this);
    } else if (request_.method == HttpRequest::Method::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // Progress must be on for the xferinfo callback to run, and that callback is the poll that
    // lets a cancel stop a transfer that receives nothing.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    return std::nullopt;
}

// Only the first reason is kept, so a later callback cannot overwrite why the transfer was first
// stopped.
void Transfer::stopWith(Error error) {
    if (!stopped_) stopped_ = std::move(error);
}

// libcurl calls this once per header line, including each status line and the blank line ending a
// block; returning anything but n aborts the transfer. "HTTP/2 200" gives status 200, and
// "HTTP/1.1 204 No Content" gives 204.
size_t Transfer::onHeader(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<Transfer*>(p);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    HttpResponse& block = self->pending_;
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim status) starts over.
        block = {};
        block.statusLine = std::string(line);
        if (auto space = line.find(' '); space != std::string_view::npos)
            block.status = std::strtol(block.statusLine.c_str() + space + 1, nullptr, 10);
    } else if (line.empty()) {
        // Interim 1xx blocks and followed redirects are discarded here. A Content-Length that is
        // not a number or is negative leaves expectedContentLength unset.
        if (block.status >= 200 && !isFollowedRedirect(block)) {
            if (auto length = block.header("Content-Length")) {
                char* end = nullptr;
                long long value = std::strtoll(length->c_str(), &end, 10);
                if (end != length->c_str() && value >= 0) block.expectedContentLength = value;
            }
            self->response_ = std::move(block);
            self->headReady_ = true;
            if (!self->deliverHeadIfDue()) return 0;
        }
        block = {};
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        block.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return n;
}

// Runs onHead at most once per transfer; a false from it records a cancel, and onHeader returns 0
// so libcurl stops.
bool Transfer::deliverHeadIfDue() {
    if (!headReady_ || headDelivered_) return true;
    headDelivered_ = true;
    if (options_.onHead && !options_.onHead(response_)) {
        stopWith(cancelled());
        return false;
    }
    return true;
}

// Returning 0 makes libcurl abort with a write error. With a limit of 1000 and 900 bytes held, a
// 200-byte piece gives 1100, which is over the limit and stops. Streamed bodies skip the check.
size_t Transfer::onBody(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<Transfer*>(p);
    const size_t n = size * count;
    if (self->isCancelled()) {
        self->stopWith(cancelled());
        return 0;
    }
    if (self->options_.onBody) {
        if (!self->options_.onBody(std::string_view(data, n))) {
            self->stopWith(cancelled());
            return 0;
        }
        return n;
    }
    std::string& body = self->response_.body;
    // Past the limit the transfer stops instead of filling memory.
    if (self->options_.maxBodyBytes && body.size() + n > *self->options_.maxBodyBytes) {
        self->stopWith(NetError::make(NetError::DataLengthExceedsMaximum, "服务器返回的数据过大"));
        return 0;
    }
    body.append(data, n);
    return n;
}

// A missing reader returns 0, which libcurl takes as the end of the upload. A reader error aborts
// the transfer, and the count is clamped to the buffer's size.
size_t Transfer::onRead(char* buffer, size_t size, size_t count, void* p) {
    auto* self = static_cast<Transfer*>(p);
    auto& source = std::get<BodySource>(self->request_.body);
    if (!source.read) return 0;
    auto got = source.read(buffer, size * count);
    if (!got) {
        self->stopWith(got.error());
        return CURL_READFUNC_ABORT;
    }
    return std::min(*got, size * count);
}

// Any nonzero return aborts with CURLE_ABORTED_BY_CALLBACK. Negative counts are clamped to 0, and
// a false from progress is recorded as a cancel.
int Transfer::onProgress(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                         curl_off_t ulnow) {
    auto* self = static_cast<Transfer*>(p);
    if (self->isCancelled()) {
        self->stopWith(cancelled());
        return 1;
    }
    if (!self->options_.progress) return 0;
    TransferProgress progress{static_cast<uint64_t>(std::max<curl_off_t>(ulnow, 0)),
                              static_cast<uint64_t>(std::max<curl_off_t>(ultotal, 0)),
                              static_cast<uint64_t>(std::max<curl_off_t>(dlnow, 0)),
                              static_cast<uint64_t>(std::max<curl_off_t>(dltotal, 0))};
    if (self->options_.progress(progress)) return 0;
    self->stopWith(cancelled());
    return 1;
}

// On failure the recorded reason wins, then cancellation, then the code's mapping. A successful
// answer with no header block, such as a bare HTTP/0.9 answer, takes its status from libcurl.
// response_ is moved out, so finish() yields it only once.
Result<HttpResponse> Transfer::finish(CURLcode code) {
    if (code != CURLE_OK) {
        if (stopped_) return *stopped_;
        if (isCancelled()) return cancelled();
        return errorFor(code);
    }
    if (!headReady_) {
        // No header block (an answer without a status line): the status is libcurl's.
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        response_.status = status;
    }
    return std::move(response_);
}

}  // namespace kit::curl
