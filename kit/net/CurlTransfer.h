#pragma once
// libcurl stays behind this header: only kit/net's own sources include it.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/TransferOptions.h"

namespace kit::curl {

// Owners of libcurl's handles, each freed with its own call.
struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeFree {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;
using Mime = std::unique_ptr<curl_mime, MimeFree>;
using Url = std::unique_ptr<CURLU, UrlFree>;

// A multi handle (CURLM is void to the compiler, so it gets a class of its own).
class Multi {
public:
    Multi() : handle_(curl_multi_init()) {}
    ~Multi() {
        if (handle_) curl_multi_cleanup(handle_);
    }
    Multi(const Multi&) = delete;
    Multi& operator=(const Multi&) = delete;
    CURLM* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    CURLM* handle_;
};

// libcurl's global set-up and SIGPIPE ignored, once per process; also enters the transfers in
// the application's end (kit::endWorkInFlight).
void initialise();
Error errorFor(CURLcode code);

// Set by the orderly end until the process reset: every transfer counts as cancelled, so a
// blocking one stops within its next poll and a new one never goes out.
void setProcessEnding(bool ending);
bool processEnding();

// One transfer: its easy handle, set up from the request and the options, with everything the
// handle points to (header list, multipart body, callbacks' state) held beside it for as long as
// it lives. Driven by a multi handle (the blocking road's own, or the engine's); finish() turns
// the handle's outcome into the response or the error.
class Transfer {
public:
    static Result<std::unique_ptr<Transfer>> make(HttpRequest request, TransferOptions options);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_.get(); }
    bool isCancelled() const;
    Result<HttpResponse> finish(CURLcode code);

private:
    Transfer(HttpRequest request, TransferOptions options);
    std::optional<Error> configure();
    void stopWith(Error error);
    void headLine(std::string line);
    bool deliverHeadIfDue();

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow);

    HttpRequest request_;
    TransferOptions options_;
    Easy easy_;
    HeaderList headers_;
    Mime mime_;
    HttpResponse response_;   // the answer being read; its head is the last whole one
    HttpResponse pending_;    // header fields of the block being read
    bool headReady_ = false;  // a final head is whole and not yet handed on
    bool headDelivered_ = false;
    std::optional<Error> stopped_;  // why a callback stopped the transfer
    bool counted_ = false;
};

}  // namespace kit::curl
