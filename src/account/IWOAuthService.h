#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/IWBaseUcService.h"
#include "records/IWAccessToken.h"

// Values of "response_type", by index.
enum class IWOAuthResponseType : int64_t { Code = 0, Token = 1, AuthorizationCode = 2 };
// Values of "auth_type", by index: password, phone and SMS code, QQ, Weibo, WeChat, temporary.
enum class IWOAuthAuthType : int64_t { Pwd = 0, Phone = 1, QQ = 2, Weibo = 3, Wechat = 4, Tmp = 5 };
// Values of "grant_type", by index.
enum class IWOAuthGrantType : int64_t {
    AuthorizationCode = 0,
    ClientCredentials = 1,
    RefreshToken = 2
};

// The OAuth 2.0 client of the user centre: "uc/oauth2/authorize" and "uc/oauth2/access_token",
// posted without the account's token. Every operation has an asynchronous form, whose
// completion runs once on the main loop, and a blocking form that returns the result and fills
// the error out-parameter; the blocking forms never need the main loop to turn.
class IWOAuthService : public IWBaseUcService {
public:
    using AnswerCompletion =
        std::function<void(std::optional<nlohmann::json> answer, std::optional<kit::Error> error)>;
    using TokenCompletion =
        std::function<void(std::shared_ptr<IWAccessToken> token, std::optional<kit::Error> error)>;
    using CodeCompletion =
        std::function<void(std::optional<std::string> code, std::optional<kit::Error> error)>;

    using IWBaseUcService::IWBaseUcService;

    // Adds "client_id", "response_type", "auth_type", "display" = "sdk", "state" and, when given,
    // "scope" to params. An answer whose "state" is not the state sent fails with code 500
    // "授权state不匹配！".
    void authorize(IWOAuthResponseType responseType, IWOAuthAuthType authType,
                   const std::string& state, const nlohmann::json& params,
                   const std::optional<std::string>& scope, AnswerCompletion done) const;
    kit::Result<nlohmann::json> authorize(IWOAuthResponseType responseType,
                                          IWOAuthAuthType authType, const std::string& state,
                                          const nlohmann::json& params,
                                          const std::optional<std::string>& scope) const;

    // Adds "client_id", "client_secret", "grant_type" and, when given, "scope" to params; maps
    // the answer into a token (one without the token, its type or lifetime is an error).
    void accessToken(IWOAuthGrantType grantType, const nlohmann::json& params,
                     const std::optional<std::string>& scope, TokenCompletion done) const;
    kit::Result<std::shared_ptr<IWAccessToken>> accessToken(
        IWOAuthGrantType grantType, const nlohmann::json& params,
        const std::optional<std::string>& scope) const;

    // The authorization code for a password or a phone sign-in with the configuration's state;
    // an answer without "code" is an error (code 500).
    void authorizeByCodeWithUsername(const std::string& username, const std::string& password,
                                     CodeCompletion done) const;
    void authorizeByCodeWithPhone(const std::string& phone,
                                  const std::optional<std::string>& phoneZone,
                                  const std::string& code, CodeCompletion done) const;

    void getAccessTokenWithAuthorizationCode(const std::string& code,
                                             const std::optional<std::string>& scope,
                                             TokenCompletion done) const;
    kit::Result<std::shared_ptr<IWAccessToken>> getAccessTokenWithAuthorizationCode(
        const std::string& code, const std::optional<std::string>& scope) const;

    void getAccessTokenWithClientCredentials(const std::optional<std::string>& scope,
                                             TokenCompletion done) const;
    kit::Result<std::shared_ptr<IWAccessToken>> getAccessTokenWithClientCredentials(
        const std::optional<std::string>& scope) const;

    void getAccessTokenWithRefreshToken(const std::string& refreshToken,
                                        const std::optional<std::string>& scope,
                                        TokenCompletion done) const;
    kit::Result<std::shared_ptr<IWAccessToken>> getAccessTokenWithRefreshToken(
        const std::string& refreshToken, const std::optional<std::string>& scope) const;

    // The authorization code in an answer, or nullopt (a missing or null "code").
    static std::optional<std::string> codeOf(const nlohmann::json& answer);

private:
    kit::Result<nlohmann::json> authorizeFields(IWOAuthResponseType responseType,
                                                IWOAuthAuthType authType, const std::string& state,
                                                const nlohmann::json& params,
                                                const std::optional<std::string>& scope) const;
    kit::Result<nlohmann::json> tokenFields(IWOAuthGrantType grantType,
                                            const nlohmann::json& params,
                                            const std::optional<std::string>& scope) const;
    void authorizeForCode(IWOAuthAuthType authType, const nlohmann::json& params,
                          CodeCompletion done) const;
};
