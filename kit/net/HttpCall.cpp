/*
 * Builds a JSON request once and serves both roads. The asynchronous road hands request() and
 * options() to the transport and later feeds the outcome to read(). perform() does the same steps
 * on the calling thread. make fixes the address, body and time limits, so every later request()
 * yields the same request. read turns the transport's outcome into a JSON answer and records each
 * finished call, whether it succeeded or failed.
 */
#include "kit/net/HttpCall.h"

#include "kit/base/Try.h"
#include "kit/net/FormEncoding.h"
#include "kit/net/JsonAnswer.h"
#include "kit/net/LastRequest.h"
#include "kit/net/Transport.h"

namespace kit {

Result<HttpCall> HttpCall::make(Method method, const std::string& base, const std::string& path,
                                const nlohmann::json& parameters, Mode mode,
                                bool removesNullValues) {
    HttpCall call;
    call.method_ = method;
    call.url_ = KIT_TRY(Transport::resolve(base, path));
    call.removesNullValues_ = removesNullValues;
    // For POST the form becomes the body, even when empty. For GET a non-empty form is appended to
    // the query.
    std::string form = FormEncoding::encode(parameters);
    if (method == Method::Post) {
        call.body_ = std::move(form);
    } else if (!form.empty()) {
        size_t hash = call.url_.find('#');
        std::string fragment = hash == std::string::npos ? "" : call.url_.substr(hash);
        if (hash != std::string::npos) call.url_.resize(hash);
        call.url_ += (call.url_.find('?') == std::string::npos ? "?" : "&") + form + fragment;
    }
    // A blocking call is bounded over its whole length. An asynchronous one is bounded only while
    // it makes no progress.
    call.options_ =
        TransferOptions::fromSettings(mode == Mode::Blocking ? TransferOptions::Deadline::Whole
                                                             : TransferOptions::Deadline::Stall);
    call.options_.decodesContent = true;
    return call;
}

HttpRequest HttpCall::request() const {
    HttpRequest request;
    request.url = url_;
    request.headers = {{"Accept", "application/json"}, {"Accept-Language", "zh-Hans-CN;q=1"}};
    if (method_ == Method::Post) {
        request.method = HttpRequest::Method::Post;
        request.headers.emplace_back("Content-Type",
                                     "application/x-www-form-urlencoded; charset=utf-8");
        request.body = body_;
    }
    return request;
}

Result<HttpAnswer> HttpCall::read(const Result<HttpResponse>& outcome) const {
    if (!outcome) {
        // A transport failure has no status, so 0 is recorded along with the error.
        LastRequest::record(method_ == Method::Post ? "POST" : "GET", url_, 0, outcome.error());
        return outcome.error();
    }
    auto result = JsonAnswer::read(outcome->status, outcome->body, removesNullValues_);
    LastRequest::record(method_ == Method::Post ? "POST" : "GET", url_, outcome->status,
                        result ? std::nullopt : std::optional<Error>(result.error()));
    return result;
}

Result<HttpAnswer> HttpCall::perform() const {
    return read(Transport::perform(request(), options_));
}

}  // namespace kit
