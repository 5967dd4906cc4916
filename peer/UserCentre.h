#pragma once
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace jvpeer {

// The user centre and OAuth 2.0 server of the API host, in memory: OAuth clients, accounts with
// their social identities, authorization codes, access and refresh tokens, and SMS codes. Every
// operation takes the request's form fields and the peer's clock (seconds since 1970) and returns
// the answer object. Answers carry "server_status" (200 on success); a refusal carries both
// "server_error" and "error_description".
class UserCentre {
public:
    using Fields = std::map<std::string, std::string>;

    // What an access token stands for, for any endpoint that needs one.
    struct TokenCheck {
        bool valid = false;
        std::optional<std::string> uid;  // absent for client-credentials tokens
        std::string clientId;
        nlohmann::json refusal;  // the answer to give when not valid
    };

    // Adds to the state (see Peer.h for the format); lifetimes count from now. Throws
    // std::invalid_argument on a malformed entry, naming it.
    void seed(const nlohmann::json& state, double now);

    nlohmann::json authorize(const Fields& fields, double now);
    nlohmann::json accessToken(const Fields& fields, double now);
    nlohmann::json getUserInfo(const Fields& fields, double now);
    nlohmann::json checkPhone(const Fields& fields, double now);
    nlohmann::json editUserInfo(const Fields& fields, double now);
    nlohmann::json checkPhoneCode(const Fields& fields, double now);
    nlohmann::json sendPhoneCode(const Fields& fields, double now);

    // Validates "access_token" and, when sent, that "uid" is the token's own.
    TokenCheck checkToken(const Fields& fields, double now) const;

    std::optional<std::string> lastSmsCode(const std::string& phone, const std::string& zone) const;
    // The account as get_user_info shows it, or nullopt.
    std::optional<nlohmann::json> user(const std::string& uid) const;
    std::optional<std::string> uidForUsername(const std::string& username) const;
    std::optional<std::string> uidForId(int64_t id) const;
    bool passwordMatches(const std::string& uid, const std::string& password) const;

private:
    struct Social {
        std::string authType;
        std::string uid;
        std::string accessToken;
    };
    struct User {
        std::string uid;
        int64_t id = 0;
        std::optional<std::string> username, email, phoneZone, phone, createTime, nickName,
            avatarLarge, avatarSmall, addressNormal;
        int64_t status = 1;
        int64_t gender = 0;
        std::string passwordSalt, passwordHash;  // empty: no password set
        std::vector<Social> social;
    };
    struct Code {
        std::string clientId;
        std::string uid;
        double expiresAt;
    };
    struct Token {
        std::string clientId;
        std::optional<std::string> uid;
        double expiresAt;
    };
    struct Refresh {
        std::string clientId;
        std::string uid;
        std::string accessToken;
        double expiresAt;
    };
    struct SmsCode {
        std::string code;
        double expiresAt;
    };

    nlohmann::json issueToken(const std::string& clientId, const std::optional<std::string>& uid,
                              const Fields& fields, double now);
    nlohmann::json userJson(const User& user) const;
    User* findUser(const std::string& uid);
    const User* findUser(const std::string& uid) const;
    TokenCheck checkTokenLocked(const Fields& fields, double now) const;
    void setPassword(User& user, const std::string& password);
    bool verifyPassword(const User& user, const std::string& password) const;
    static std::string phoneKey(const std::string& zone, const std::string& phone);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> clients_;  // client_id -> client_secret
    std::vector<User> users_;
    std::map<std::string, Code> codes_;
    std::map<std::string, Token> tokens_;
    std::map<std::string, Refresh> refreshTokens_;
    std::map<std::string, SmsCode> smsCodes_;  // "zone:phone" -> the last code sent
    double accessTokenLifetime_ = 7200;
    double refreshTokenLifetime_ = 30 * 24 * 3600;
    double codeLifetime_ = 600;
    double smsCodeLifetime_ = 600;
};

}  // namespace jvpeer
