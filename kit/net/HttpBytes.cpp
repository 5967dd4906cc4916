#include "kit/net/HttpBytes.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "kit/net/HttpCall.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"

namespace kit {

std::variant<std::string, Error> fetchBytes(const std::string& address, const std::string& accept) {
    auto made = HttpCall::make(HttpCall::Method::Get, "", address, nlohmann::json::object(),
                               HttpCall::Mode::Blocking, false);
    if (auto* error = std::get_if<Error>(&made)) return *error;
    const HttpCall& call = std::get<HttpCall>(made);
    HttpCall::initialiseTransport();

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return NetError::make(NetError::Unknown, "无法创建请求");
    curl_slist* jsonHeaders = nullptr;
    call.configure(easy.get(), &jsonHeaders);
    curl_slist* headers = curl_slist_append(nullptr, ("Accept: " + accept).c_str());
    headers = curl_slist_append(headers, "Accept-Language: zh-Hans-CN;q=1");
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &HttpCall::collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);

    NetworkActivityIndicator::shared().incrementActivityCount();
    const CURLcode code = curl_easy_perform(easy.get());
    NetworkActivityIndicator::shared().decrementActivityCount();
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    easy.reset();
    curl_slist_free_all(headers);
    curl_slist_free_all(jsonHeaders);

    if (code != CURLE_OK) return HttpCall::errorFor(code);
    if (status < 200 || status > 299) return NetError::httpStatus(status);
    return body;
}

}  // namespace kit
