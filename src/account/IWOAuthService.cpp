/*
 * Builds the OAuth authorize and token requests on the base service's posts and maps their
 * answers. An authorize answer must echo the request's state, and a token answer becomes an
 * IWAccessToken. Each operation has an asynchronous completion form and a blocking Result form,
 * and the two share the same field builders. Enum arguments become wire names through index
 * tables. An unknown index fails before any request is sent, and the asynchronous form still
 * delivers that failure on the main run loop. The last methods fix the grant or auth type and the
 * parameters for common cases.
 */
#include "account/IWOAuthService.h"

#include <array>

#include "account/IWUCError.h"
#include "kit/base/Try.h"
#include "kit/runtime/RunLoop.h"

namespace {

constexpr const char* kAuthorizePath = "uc/oauth2/authorize";
constexpr const char* kAccessTokenPath = "uc/oauth2/access_token";
constexpr const char* kUnknownIndex = "不支持的授权方式！";

// Each table is indexed by its enum's integer value, so the order of entries must follow the
// enum's order. Reordering either side sends a different name.
constexpr std::array<const char*, 3> kResponseTypes = {"code", "token", "authorization_code"};
constexpr std::array<const char*, 6> kAuthTypes = {"pwd", "phone", "qq", "xl", "wx", "tmp"};
constexpr std::array<const char*, 3> kGrantTypes = {"authorization_code", "client_credentials",
                                                    "refresh_token"};

template <class Enum, size_t N>
const char* nameOf(Enum value, const std::array<const char*, N>& table) {
    // The bounds check is on the signed value, so a negative or too-large index gives nullptr. For
    // example, index 6 against the six auth types gives nullptr.
    auto index = static_cast<int64_t>(value);
    return index >= 0 && static_cast<size_t>(index) < N ? table[static_cast<size_t>(index)]
                                                        : nullptr;
}

nlohmann::json oauthParameters(const nlohmann::json& parameters) {
    return parameters.is_object() ? parameters : nlohmann::json::object();
}

// The state check of an authorization answer.
std::optional<kit::Error> checkState(const nlohmann::json& answer, const std::string& state) {
    // This compares an optional with a string, so an answer without a readable state counts as a
    // mismatch, just as a different state does.
    if (IWUCError::text(answer, "state") != state)
        return IWUCError::client(IWUCError::kStateMismatch);
    return std::nullopt;
}

kit::Result<std::shared_ptr<IWAccessToken>> mapToken(const nlohmann::json& answer) {
    // The answer is read through IWAccessToken's field list, so its keys are the snake_case ones
    // such as access_token and expires_in.
    return std::make_shared<IWAccessToken>(KIT_TRY(IWAccessToken::fromJson(answer)));
}

// Failures found before any request answer later on the main loop, like every other outcome.
void deliverLater(std::function<void()> task) {
    kit::RunLoop::main().post(std::move(task));
}

}  // namespace

// An empty optional here is what authorizeForCode turns into kMissingCode.
std::optional<std::string> IWOAuthService::codeOf(const nlohmann::json& answer) {
    return IWUCError::text(answer, "code");
}

kit::Result<nlohmann::json> IWOAuthService::authorizeFields(
    IWOAuthResponseType responseType, IWOAuthAuthType authType, const std::string& state,
    const nlohmann::json& params, const std::optional<std::string>& scope) const {
    const char* response = nameOf(responseType, kResponseTypes);
    const char* auth = nameOf(authType, kAuthTypes);
    // Both names are checked before any field is set, so an unknown index fails without producing
    // a partial form.
    if (!response || !auth) return IWUCError::client(kUnknownIndex);
    nlohmann::json fields = oauthParameters(params);
    // These keys are set after the caller's parameters, so they replace any same-named keys. For
    // example, a client_id in params is overwritten by the configured one.
    fields["client_id"] = config()->clientId();
    fields["response_type"] = response;
    fields["auth_type"] = auth;
    fields["display"] = "sdk";
    fields["state"] = state;
    // Scope is sent only when given. An absent scope leaves any scope key from params untouched.
    if (scope) fields["scope"] = *scope;
    return fields;
}

kit::Result<nlohmann::json> IWOAuthService::tokenFields(
    IWOAuthGrantType grantType, const nlohmann::json& params,
    const std::optional<std::string>& scope) const {
    const char* grant = nameOf(grantType, kGrantTypes);
    if (!grant) return IWUCError::client(kUnknownIndex);
    nlohmann::json fields = oauthParameters(params);
    fields["client_id"] = config()->clientId();
    // The client secret goes only into token requests; the authorize fields never carry it.
    fields["client_secret"] = config()->clientSecret();
    fields["grant_type"] = grant;
    if (scope) fields["scope"] = *scope;
    return fields;
}

void IWOAuthService::authorize(IWOAuthResponseType responseType, IWOAuthAuthType authType,
                               const std::string& state, const nlohmann::json& params,
                               const std::optional<std::string>& scope,
                               AnswerCompletion done) const {
    auto fields = authorizeFields(responseType, authType, state, params, scope);
    if (!fields) {
        // The error is copied into the task because fields is destroyed when this call returns.
        deliverLater([done = std::move(done), e = fields.error()] {
            if (done) done(std::nullopt, e);
        });
        return;
    }
    // needToken is false: these requests identify the client by client_id, not by the signed-in
    // account's token.
    post(kAuthorizePath, *fields, /*needToken=*/false,
         [done = std::move(done), state](std::optional<nlohmann::json> answer,
                                         std::optional<kit::Error> error) {
             if (!done) return;
             if (error) return done(std::nullopt, std::move(error));
             // An answer is present here because the base post passes one exactly when it passes
             // no error. State is captured by value because the caller's string may be gone when
             // the answer arrives.
             if (auto mismatch = checkState(*answer, state)) return done(std::nullopt, mismatch);
             done(std::move(answer), std::nullopt);
         });
}

kit::Result<nlohmann::json> IWOAuthService::authorize(
    IWOAuthResponseType responseType, IWOAuthAuthType authType, const std::string& state,
    const nlohmann::json& params, const std::optional<std::string>& scope) const {
    const auto fields = KIT_TRY(authorizeFields(responseType, authType, state, params, scope));
    auto answer = KIT_TRY(syncPost(kAuthorizePath, fields, /*needToken=*/false));
    if (auto mismatch = checkState(answer, state)) return *mismatch;
    return answer;
}

void IWOAuthService::accessToken(IWOAuthGrantType grantType, const nlohmann::json& params,
                                 const std::optional<std::string>& scope,
                                 TokenCompletion done) const {
    auto fields = tokenFields(grantType, params, scope);
    if (!fields) {
        deliverLater([done = std::move(done), e = fields.error()] {
            if (done) done(nullptr, e);
        });
        return;
    }
    post(kAccessTokenPath, *fields, /*needToken=*/false,
         [done = std::move(done)](std::optional<nlohmann::json> answer,
                                  std::optional<kit::Error> error) {
             if (!done) return;
             if (error) return done(nullptr, std::move(error));
             // A server success that fails to map to a token is reported with the mapping's error,
             // not as success with a null token.
             auto token = mapToken(*answer);
             if (!token) return done(nullptr, token.error());
             done(std::move(*token), std::nullopt);
         });
}

kit::Result<std::shared_ptr<IWAccessToken>> IWOAuthService::accessToken(
    IWOAuthGrantType grantType, const nlohmann::json& params,
    const std::optional<std::string>& scope) const {
    const auto fields = KIT_TRY(tokenFields(grantType, params, scope));
    // The post happens only once the fields are built, and the answer is mapped only once the post
    // has succeeded.
    return mapToken(KIT_TRY(syncPost(kAccessTokenPath, fields, /*needToken=*/false)));
}

void IWOAuthService::authorizeForCode(IWOAuthAuthType authType, const nlohmann::json& params,
                                      CodeCompletion done) const {
    // The state sent is the configuration's authorizeState, and the answer's state is checked
    // against that same value. No scope is sent.
    authorize(IWOAuthResponseType::Code, authType, config()->authorizeState(), params, std::nullopt,
              [done = std::move(done)](std::optional<nlohmann::json> answer,
                                       std::optional<kit::Error> error) {
                  if (!done) return;
                  if (error) return done(std::nullopt, std::move(error));
                  auto code = codeOf(*answer);
                  // An answer that succeeded and passed the state check but has no code is still a
                  // failure here.
                  if (!code) return done(std::nullopt, IWUCError::client(IWUCError::kMissingCode));
                  done(std::move(code), std::nullopt);
              });
}

void IWOAuthService::authorizeByCodeWithUsername(const std::string& username,
                                                 const std::string& password,
                                                 CodeCompletion done) const {
    authorizeForCode(IWOAuthAuthType::Pwd, {{"username", username}, {"password", password}},
                     std::move(done));
}

void IWOAuthService::authorizeByCodeWithPhone(const std::string& phone,
                                              const std::optional<std::string>& phoneZone,
                                              const std::string& code, CodeCompletion done) const {
    // A phone without a zone is sent with zone "86".
    authorizeForCode(IWOAuthAuthType::Phone,
                     {{"phone", phone}, {"phone_zone", phoneZone.value_or("86")}, {"code", code}},
                     std::move(done));
}

void IWOAuthService::getAccessTokenWithAuthorizationCode(const std::string& code,
                                                         const std::optional<std::string>& scope,
                                                         TokenCompletion done) const {
    accessToken(IWOAuthGrantType::AuthorizationCode, {{"code", code}}, scope, std::move(done));
}

kit::Result<std::shared_ptr<IWAccessToken>> IWOAuthService::getAccessTokenWithAuthorizationCode(
    const std::string& code, const std::optional<std::string>& scope) const {
    return accessToken(IWOAuthGrantType::AuthorizationCode, {{"code", code}}, scope);
}

void IWOAuthService::getAccessTokenWithClientCredentials(const std::optional<std::string>& scope,
                                                         TokenCompletion done) const {
    // The client-credentials grant carries nothing beyond the client's own id, secret and optional
    // scope.
    accessToken(IWOAuthGrantType::ClientCredentials, nlohmann::json::object(), scope,
                std::move(done));
}

kit::Result<std::shared_ptr<IWAccessToken>> IWOAuthService::getAccessTokenWithClientCredentials(
    const std::optional<std::string>& scope) const {
    return accessToken(IWOAuthGrantType::ClientCredentials, nlohmann::json::object(), scope);
}

void IWOAuthService::getAccessTokenWithRefreshToken(const std::string& refreshToken,
                                                    const std::optional<std::string>& scope,
                                                    TokenCompletion done) const {
    accessToken(IWOAuthGrantType::RefreshToken, {{"refresh_token", refreshToken}}, scope,
                std::move(done));
}

kit::Result<std::shared_ptr<IWAccessToken>> IWOAuthService::getAccessTokenWithRefreshToken(
    const std::string& refreshToken, const std::optional<std::string>& scope) const {
    return accessToken(IWOAuthGrantType::RefreshToken, {{"refresh_token", refreshToken}}, scope);
}
