#include "net/IWHTTPClient.h"

#include "config/IWConfig.h"
#include "kit/base/Singleton.h"
#include "kit/net/NetError.h"

IWHTTPClient& IWHTTPClient::sharedInstance() {
    return kit::Singleton<IWHTTPClient>::instance();
}

std::string IWHTTPClient::baseUrl() const {
    return IWConfig::apiRoot();
}

std::shared_ptr<kit::HttpTask> IWHTTPClient::post(const std::string& path,
                                                  const nlohmann::json& parameters,
                                                  kit::HttpCompletion done) const {
    return kit::HttpClient({baseUrl(), /*removesNullValues=*/true})
        .post(path, parameters, std::move(done));
}

kit::Result<std::optional<nlohmann::json>> IWHTTPClient::syncPost(
    const std::string& path, const nlohmann::json& parameters) const {
    auto result =
        kit::HttpClient({baseUrl(), /*removesNullValues=*/false}).postBlocking(path, parameters);
    if (!result) {
        if (kit::NetError::isRequestBuildFailure(result.error())) return result.error();
        return std::optional<nlohmann::json>();
    }
    return std::move(result->answer);
}
