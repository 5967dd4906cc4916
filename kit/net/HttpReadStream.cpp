#include "kit/net/HttpReadStream.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <variant>

#include "kit/net/HttpCall.h"
#include "kit/net/NetError.h"

namespace kit {

namespace {

std::string trimEnd(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

}  // namespace

HttpReadStream::HttpReadStream(std::string url,
                               std::vector<std::pair<std::string, std::string>> headers)
    : url_(std::move(url)), requestHeaders_(std::move(headers)) {}

HttpReadStream::~HttpReadStream() {
    close();
}

void HttpReadStream::setEventHandler(EventHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool HttpReadStream::open() {
    auto resolved = HttpCall::resolve("", url_);
    if (auto* error = std::get_if<Error>(&resolved)) {
        std::lock_guard lock(mutex_);
        error_ = *error;
        return false;
    }
    url_ = std::get<std::string>(resolved);
    thread_ = std::thread([this] { run(); });
    return true;
}

void HttpReadStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        handler_ = nullptr;
    }
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool HttpReadStream::hasBytesAvailable() const {
    std::lock_guard lock(mutex_);
    return !buffer_.empty();
}

long HttpReadStream::read(uint8_t* buffer, size_t size) {
    std::unique_lock lock(mutex_);
    if (buffer_.empty()) {
        if (error_) return -1;
        return 0;
    }
    size_t n = std::min(size, buffer_.size());
    std::copy_n(buffer_.begin(), n, buffer);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    room_.notify_all();
    return static_cast<long>(n);
}

std::optional<HttpReadStream::ResponseHeader> HttpReadStream::responseHeader() const {
    std::lock_guard lock(mutex_);
    return header_;
}

std::optional<Error> HttpReadStream::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void HttpReadStream::signal(Event event) {
    EventHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        handler = handler_;
    }
    if (handler) handler(event);
}

size_t HttpReadStream::onHeader(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<HttpReadStream*>(p);
    std::string line = trimEnd(std::string(data, size * count));
    bool complete = false;
    {
        std::lock_guard lock(self->mutex_);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer (after a redirect or an interim status) starts over.
            self->pendingHeader_ = {};
            self->pendingHeader_.statusLine = line;
            auto space = line.find(' ');
            if (space != std::string::npos)
                self->pendingHeader_.statusCode =
                    std::strtol(line.c_str() + space + 1, nullptr, 10);
        } else if (line.empty()) {
            if (self->pendingHeader_.statusCode >= 200) {
                self->header_ = self->pendingHeader_;
                complete = true;
            }
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            size_t i = 0;
            while (i < value.size() && value[i] == ' ')
                ++i;
            self->pendingHeader_.fields.emplace_back(line.substr(0, colon), value.substr(i));
        }
    }
    if (complete) self->signal(Event::hasBytesAvailable);
    return size * count;
}

size_t HttpReadStream::append(const char* data, size_t length) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || buffer_.size() < kBufferLimit; });
    if (closed_) return 0;
    buffer_.insert(buffer_.end(), data, data + length);
    return length;
}

size_t HttpReadStream::onBody(char* data, size_t size, size_t count, void* p) {
    auto* self = static_cast<HttpReadStream*>(p);
    size_t n = self->append(data, size * count);
    if (n == 0 && size * count > 0) return 0;
    self->signal(Event::hasBytesAvailable);
    return n;
}

int HttpReadStream::onProgress(void* p, long long, long long, long long, long long) {
    auto* self = static_cast<HttpReadStream*>(p);
    std::lock_guard lock(self->mutex_);
    return self->closed_ ? 1 : 0;
}

void HttpReadStream::run() {
    HttpCall::initialiseTransport();
    CURL* easy = curl_easy_init();
    curl_slist* list = nullptr;
    for (const auto& [name, value] : requestHeaders_)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    HttpCall::configureTransport(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    // A streaming radio server answers with an "ICY" status line that is not HTTP: the whole
    // answer then reaches the reader as body, and the header stays unknown.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpReadStream::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpReadStream::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpReadStream::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    signal(Event::openCompleted);
    CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(list);
    bool closed;
    {
        std::lock_guard lock(mutex_);
        closed = closed_;
        ended_ = true;
        if (code != CURLE_OK && !closed) error_ = HttpCall::errorFor(code);
    }
    if (closed) return;
    signal(code == CURLE_OK ? Event::endEncountered : Event::errorOccurred);
}

}  // namespace kit
