#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/IWUCConfig.h"
#include "kit/base/Error.h"
#include "kit/base/Result.h"

// The road of every request to the user-centre server: adds the account's token when asked,
// posts the form on a fresh HTTP client (nulls kept in answers), and turns the answer into a
// result or an error in the app's error domain (IWUCError.h).
//
// The asynchronous post resolves paths against the configuration's oauthHost and takes a
// refusal's text from "error_description", else "server_error"; the blocking post resolves
// against ucHost, reads "server_error" only, and reports any transport failure as code 500
// "非法返回数据!". On both, an answer that is not a JSON object is code 500 "非法返回数据!", and an
// object without a readable "server_status" is refused with code 0 and its own text. Both are
// bounded in time by the HTTP layer's settings.
class IWBaseUcService {
public:
    using PostCompletion =
        std::function<void(std::optional<nlohmann::json> answer, std::optional<kit::Error> error)>;

    explicit IWBaseUcService(std::shared_ptr<IWUCConfig> config);
    virtual ~IWBaseUcService() = default;

    const std::shared_ptr<IWUCConfig>& config() const { return config_; }

    // Main thread. The completion runs exactly once, on the main run loop, with the answer of a
    // successful request or the error.
    void post(const std::string& path, const nlohmann::json& parameters, bool needToken,
              PostCompletion done) const;

    // On the calling thread; never needs the main loop to turn. The answer, or the error.
    kit::Result<nlohmann::json> syncPost(const std::string& path, const nlohmann::json& parameters,
                                         bool needToken) const;

    // The caller's parameters plus, with a token at hand (IWUC accessToken, which may renew it),
    // "access_token" and, for a user's token, its "uid" in place of any the caller gave.
    static nlohmann::json tokenParameters(const nlohmann::json& parameters);

private:
    std::shared_ptr<IWUCConfig> config_;
};
