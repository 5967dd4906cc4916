/*
 * Hands each request to a new kit::HttpClient built on the API root of that moment, either
 * asynchronously with nulls stripped or blocking with nulls kept.
 */
#include "net/IWHTTPClient.h"

#include "config/IWConfig.h"
#include "kit/base/Singleton.h"

IWHTTPClient& IWHTTPClient::sharedInstance() {
    return kit::Singleton<IWHTTPClient>::instance();
}

std::string IWHTTPClient::baseUrl() const {
    return IWConfig::apiRoot();
}

std::shared_ptr<kit::HttpTask> IWHTTPClient::post(const std::string& path,
                                                  const nlohmann::json& parameters,
                                                  kit::HttpCompletion done) const {
    // A new client per call means a changed root applies from the next request on.
    return kit::HttpClient({baseUrl(), /*removesNullValues=*/true})
        .post(path, parameters, std::move(done));
}

kit::Result<std::optional<nlohmann::json>> IWHTTPClient::syncPost(
    const std::string& path, const nlohmann::json& parameters) const {
    // A failure dropped here would reach the caller as an answer-less error that names no cause.
    auto result =
        kit::HttpClient({baseUrl(), /*removesNullValues=*/false}).postBlocking(path, parameters);
    // The HTTP layer's error is returned unchanged.
    if (!result) return result.error();
    return std::move(result->answer);
}
