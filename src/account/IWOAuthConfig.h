#pragma once
#include <cstdint>
#include <string>

// What the OAuth client needs to know about its server and itself. The client secret is held
// here and sent only in token requests; nothing prints it.
class IWOAuthConfig {
public:
    // Mask bits of grantType.
    static constexpr int64_t kGrantAuthorizationCode = 1;
    static constexpr int64_t kGrantRefreshToken = 2;
    static constexpr int64_t kGrantClientCredentials = 4;

    // Draws authorizeState once, from the system's CSPRNG: it is what ties an authorization
    // answer to our own request, so it must not be guessable.
    IWOAuthConfig();
    virtual ~IWOAuthConfig() = default;

    const std::string& oauthHost() const { return oauthHost_; }  // root address
    void setOauthHost(std::string host) { oauthHost_ = std::move(host); }

    const std::string& clientId() const { return clientId_; }
    void setClientId(std::string id) { clientId_ = std::move(id); }

    const std::string& clientSecret() const { return clientSecret_; }
    void setClientSecret(std::string secret) { clientSecret_ = std::move(secret); }

    int64_t responseType() const { return responseType_; }
    void setResponseType(int64_t type) { responseType_ = type; }

    int64_t grantType() const { return grantType_; }
    void setGrantType(int64_t mask) { grantType_ = mask; }
    bool allowsRefresh() const { return (grantType_ & kGrantRefreshToken) != 0; }
    bool allowsClientCredentials() const { return (grantType_ & kGrantClientCredentials) != 0; }

    int64_t refreshTokenOuttime() const { return refreshTokenOuttime_; }  // seconds
    void setRefreshTokenOuttime(int64_t seconds) { refreshTokenOuttime_ = seconds; }

    const std::string& authorizeState() const { return authorizeState_; }
    void setAuthorizeState(std::string state) { authorizeState_ = std::move(state); }

private:
    std::string oauthHost_;
    std::string clientId_;
    std::string clientSecret_;
    int64_t responseType_ = 3;
    int64_t grantType_ = kGrantAuthorizationCode | kGrantRefreshToken | kGrantClientCredentials;
    int64_t refreshTokenOuttime_ = 31532400;  // a year less an hour
    std::string authorizeState_;
};
