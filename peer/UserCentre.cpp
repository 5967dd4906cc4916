/*
 * Keeps accounts, OAuth clients, authorization codes, access and refresh tokens and SMS codes in
 * memory, and answers sign-in, token and account requests. seed loads clients, users, SMS codes
 * and tokens from JSON. authorize checks a client and one sign-in method (password, SMS code or
 * social identity) and hands out a short-lived code. accessToken trades that code, the client's
 * own credentials or a refresh token for an access token through issueToken. Every public method
 * locks mutex_, so the private helpers findUser, issueToken and checkTokenLocked expect the caller
 * to hold it already.
 */
#include "peer/UserCentre.h"

#include "peer/Wire.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>
#include <stdexcept>

namespace jvpeer {
namespace {

using nlohmann::json;

using wire::randomHex;

// Builds count decimal digits, drawing one random byte at a time. Throws std::runtime_error when
// OpenSSL cannot supply a byte, so sendPhoneCode fails instead of storing a code.
std::string randomDigits(size_t count) {
    std::string out;
    while (out.size() < count) {
        unsigned char b;
        if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("no random bytes");
        // Bytes 250 to 255 are skipped because 250 is the largest multiple of 10 below 256;
        // keeping them would make 0 to 5 come up more often. For example, byte 137 gives '7',
        // while byte 252 is dropped and another byte is drawn.
        if (b < 250) out += static_cast<char>('0' + b % 10);  // no bias
    }
    return out;
}

// Lowercase hex SHA-256 of data, two characters per digest byte, so 64 characters; used for the
// salted password hashes.
std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xF];
    }
    return out;
}

// This file's refusal shape: server_status is a JSON number such as 401, server_error holds a
// machine code and error_description a text for people.
json refusal(int status, const std::string& error, const std::string& description) {
    return {{"server_status", status}, {"server_error", error}, {"error_description", description}};
}

// Adds a numeric server_status 200 and keeps the rest of body; the default empty object makes
// success() alone give {"server_status":200}.
json success(json body = json::object()) {
    body["server_status"] = 200;
    return body;
}

// Tells a missing field (nullopt) apart from one sent empty (""), which the callers treat
// differently.
std::optional<std::string> field(const UserCentre::Fields& fields, const std::string& key) {
    auto it = fields.find(key);
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

// An absent field and an empty one both give fallback; for example, phone_zone sent as "" yields
// "86" where that is the fallback.
std::string fieldOr(const UserCentre::Fields& fields, const std::string& key,
                    const std::string& fallback) {
    auto v = field(fields, key);
    return v && !v->empty() ? *v : fallback;
}

// Accepts only 5 to 20 decimal digits, so "+8613800000000" or "138 0000 0000" fail; the zone comes
// separately in phone_zone.
bool isPhoneNumber(const std::string& s) {
    return s.size() >= 5 && s.size() <= 20 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

using wire::dateText;

// Turns an unset optional into JSON null, so userJson always emits every key.
json optionalText(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// Absent or null gives nullopt; any non-text value throws std::invalid_argument naming the key,
// which stops seed at the first malformed entry.
std::optional<std::string> optionalString(const json& entry, const char* key) {
    if (!entry.contains(key) || entry[key].is_null()) return std::nullopt;
    if (!entry[key].is_string())
        throw std::invalid_argument(std::string("seed: \"") + key + "\" must be a text");
    return entry[key].get<std::string>();
}

// Every auth_type authorize lets past its first check; "tmp" is listed only to be refused later
// with its own message.
const std::set<std::string> kAuthTypes = {"pwd", "phone", "qq", "xl", "wx", "tmp"};
// The types that find an account through a stored social identity; seed refuses social entries of
// any other type.
const std::set<std::string> kSocialTypes = {"qq", "xl", "wx"};

}  // namespace

// Key of smsCodes_, zone and number joined by a colon: ("86", "13800000000") gives
// "86:13800000000". The same number in two zones therefore keeps two codes.
std::string UserCentre::phoneKey(const std::string& zone, const std::string& phone) {
    return zone + ":" + phone;
}

// Draws a fresh salt of 32 hex characters on each call and stores SHA-256 of the salt followed by
// the password, so one password set twice gives two different hashes.
void UserCentre::setPassword(User& user, const std::string& password) {
    user.passwordSalt = randomHex(16);
    user.passwordHash = sha256Hex(user.passwordSalt + password);
}

// An account without a hash never matches, not even an empty password. Otherwise the stored salt
// is put in front of the password and the hash is compared.
bool UserCentre::verifyPassword(const User& user, const std::string& password) const {
    return !user.passwordHash.empty() &&
           sha256Hex(user.passwordSalt + password) == user.passwordHash;
}

// Linear search over users_. Because users_ is a vector, the pointer stays valid only until users_
// grows.
UserCentre::User* UserCentre::findUser(const std::string& uid) {
    for (auto& u : users_)
        if (u.uid == uid) return &u;
    return nullptr;
}

const UserCentre::User* UserCentre::findUser(const std::string& uid) const {
    for (const auto& u : users_)
        if (u.uid == uid) return &u;
    return nullptr;
}

// Adds to the current state rather than replacing it. Clients, SMS codes and tokens with an
// existing key overwrite it, while a uid already present throws. Entries applied before a throw
// stay applied, since nothing is rolled back.
void UserCentre::seed(const json& state, double now) {
    // Checked before locking, as it touches no member.
    if (!state.is_object()) throw std::invalid_argument("seed: the state must be a JSON object");
    std::lock_guard lock(mutex_);
    // Overwrites a lifetime only when its key is present; a present non-number such as
    // "code_lifetime": "600" throws.
    auto number = [&](const char* key, double& target) {
        if (!state.contains(key)) return;
        if (!state[key].is_number())
            throw std::invalid_argument(std::string("seed: \"") + key + "\" must be a number");
        target = state[key].get<double>();
    };
    // The lifetimes are read before the lists, so a lifetime seeded in this call is also the
    // default expiry for the codes and tokens seeded with it.
    number("access_token_lifetime", accessTokenLifetime_);
    number("refresh_token_lifetime", refreshTokenLifetime_);
    number("code_lifetime", codeLifetime_);
    number("sms_code_lifetime", smsCodeLifetime_);
    // With the empty-array default, a missing list does nothing. Each client needs both fields,
    // and a repeated client_id keeps the later secret.
    for (const auto& c : state.value("clients", json::array())) {
        auto id = optionalString(c, "client_id");
        auto secret = optionalString(c, "client_secret");
        if (!id || !secret)
            throw std::invalid_argument("seed: a client needs \"client_id\" and \"client_secret\"");
        clients_[*id] = *secret;
    }
    for (const auto& u : state.value("users", json::array())) {
        User user;
        auto uid = optionalString(u, "uid");
        if (!uid || uid->empty()) throw std::invalid_argument("seed: a user needs a \"uid\"");
        // Checked against every user already held, including earlier entries of this same list.
        if (findUser(*uid)) throw std::invalid_argument("seed: user " + *uid + " seeded twice");
        user.uid = *uid;
        // is_number_integer refuses 3.5 and "3"; negative ids pass.
        if (!u.contains("id") || !u["id"].is_number_integer())
            throw std::invalid_argument("seed: user " + *uid + " needs a numeric \"id\"");
        user.id = u["id"].get<int64_t>();
        user.username = optionalString(u, "username");
        user.email = optionalString(u, "email");
        user.phone = optionalString(u, "phone");
        user.phoneZone = optionalString(u, "phone_zone");
        // A phone without a zone is stored under 86, the zone authorize and checkPhone assume when
        // none is sent, so such a user is found by an SMS sign-in without phone_zone.
        if (user.phone && !user.phoneZone) user.phoneZone = "86";
        user.createTime = optionalString(u, "create_time");
        user.nickName = optionalString(u, "nick_name");
        user.avatarLarge = optionalString(u, "avatar_large");
        user.avatarSmall = optionalString(u, "avatar_small");
        user.addressNormal = optionalString(u, "address_normal");
        // status defaults to 1 and gender to 0 when absent.
        user.status = u.value("status", int64_t{1});
        user.gender = u.value("gender", int64_t{0});
        // The plain password is hashed with a new salt at once; only the salt and hash are kept.
        if (auto password = optionalString(u, "password")) setPassword(user, *password);
        for (const auto& s : u.value("social", json::array())) {
            auto type = optionalString(s, "auth_type");
            auto socialUid = optionalString(s, "uid");
            auto token = optionalString(s, "access_token");
            // Each social entry needs a type from kSocialTypes plus uid and access_token, the
            // three values authorize later matches together.
            if (!type || !kSocialTypes.count(*type) || !socialUid || !token) {
                throw std::invalid_argument("seed: user " + *uid +
                                            " has a social entry without a known \"auth_type\" "
                                            "(qq, xl, wx), \"uid\" and \"access_token\"");
            }
            user.social.push_back({*type, *socialUid, *token});
        }
        users_.push_back(std::move(user));
    }
    // Keyed the same way as sendPhoneCode, with the zone defaulting to 86. expires_in counts from
    // now: expires_in 60 at now 1000 expires at 1060.
    for (const auto& s : state.value("sms_codes", json::array())) {
        auto phone = optionalString(s, "phone");
        auto code = optionalString(s, "code");
        if (!phone || !code) throw std::invalid_argument("seed: an SMS code needs phone and code");
        smsCodes_[phoneKey(optionalString(s, "phone_zone").value_or("86"), *phone)] = {
            *code, now + s.value("expires_in", smsCodeLifetime_)};
    }
    // uid may be absent, which gives a client token with no account. A refresh token needs a uid
    // and is tied to its access token, so renewing it later removes that access token. A uid with
    // no seeded user makes getUserInfo answer 404.
    for (const auto& t : state.value("tokens", json::array())) {
        auto access = optionalString(t, "access_token");
        auto client = optionalString(t, "client_id");
        if (!access || !client)
            throw std::invalid_argument("seed: a token needs \"access_token\" and \"client_id\"");
        auto uid = optionalString(t, "uid");
        tokens_[*access] = {*client, uid, now + t.value("expires_in", accessTokenLifetime_)};
        if (auto refresh = optionalString(t, "refresh_token")) {
            if (!uid) throw std::invalid_argument("seed: a refresh token needs a \"uid\"");
            refreshTokens_[*refresh] = {*client, *uid, *access,
                                        now + t.value("refresh_expires_in", refreshTokenLifetime_)};
        }
    }
}

// Every key is present, with unset texts as null; the password salt and hash are left out.
json UserCentre::userJson(const User& u) const {
    return {{"uid", u.uid},
            {"id", u.id},
            {"username", optionalText(u.username)},
            {"email", optionalText(u.email)},
            {"phone_zone", optionalText(u.phoneZone)},
            {"phone", optionalText(u.phone)},
            {"create_time", optionalText(u.createTime)},
            {"status", u.status},
            {"nick_name", optionalText(u.nickName)},
            {"avatar_large", optionalText(u.avatarLarge)},
            {"avatar_small", optionalText(u.avatarSmall)},
            {"gender", u.gender},
            {"address_normal", optionalText(u.addressNormal)}};
}

// Checks in a fixed order (known client, response_type "code", display "sdk", known auth_type) and
// answers the first failure, so a request with an unknown client and a wrong display gets 401
// invalid_client. Then it finds the account by the chosen method and returns a random code bound
// to client and uid, valid for codeLifetime_, echoing state when sent.
json UserCentre::authorize(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto clientId = field(fields, "client_id");
    if (!clientId || !clients_.count(*clientId))
        return refusal(401, "invalid_client", "客户端未授权");
    // Comparing the optional with "code" is false when the field is missing, so an absent
    // response_type is refused like a wrong one.
    if (field(fields, "response_type") != "code")
        return refusal(400, "unsupported_response_type", "不支持的response_type");
    if (field(fields, "display") != "sdk")
        return refusal(400, "invalid_request", "display必须为sdk");
    auto authType = field(fields, "auth_type");
    if (!authType || !kAuthTypes.count(*authType))
        return refusal(400, "unsupported_auth_type", "不支持的登录方式");

    const User* user = nullptr;
    if (*authType == "pwd") {
        auto username = field(fields, "username");
        auto password = field(fields, "password");
        if (!username || username->empty() || !password || password->empty())
            return refusal(400, "invalid_request", "请输入用户名和密码");
        // The name is the account's user name or its phone number: accounts registered by
        // phone have no user name of their own.
        for (const auto& u : users_) {
            // An account without a user name or phone never matches on it. Every account is
            // checked, so when several share the name and password, the last match in users_ wins.
            const bool named = u.username == *username || u.phone == *username;
            if (named && verifyPassword(u, *password)) user = &u;
        }
        if (!user) return refusal(401, "invalid_credentials", "用户名或密码错误");
    } else if (*authType == "phone") {
        auto phone = field(fields, "phone");
        auto code = field(fields, "code");
        const std::string zone = fieldOr(fields, "phone_zone", "86");
        if (!phone || !isPhoneNumber(*phone) || !code || code->empty())
            return refusal(400, "invalid_request", "请输入手机号和验证码");
        auto sms = smsCodes_.find(phoneKey(zone, *phone));
        // No code for this number, a wrong code and an expired one get the same answer. At now
        // equal to expiresAt the code has already expired.
        if (sms == smsCodes_.end() || sms->second.code != *code || now >= sms->second.expiresAt)
            return refusal(401, "invalid_code", "验证码错误或已失效");
        smsCodes_.erase(sms);  // a code signs in once
        for (const auto& u : users_) {
            // An account without a zone counts as zone 86, matching seed's default.
            if (u.phone == *phone && u.phoneZone.value_or("86") == zone) user = &u;
        }
        if (!user) {
            // The first sign-in with a checked phone registers it.
            User created;
            // A new account gets a random 32-hex uid and an id one above the highest existing id
            // (ids 3 and 7 give 8; no accounts gives 1). It also gets the zone as sent and a
            // creation time from the peer's clock, but no password or user name.
            created.uid = randomHex(16);
            int64_t maxId = 0;
            for (const auto& u : users_)
                maxId = std::max(maxId, u.id);
            created.id = maxId + 1;
            created.phone = *phone;
            created.phoneZone = zone;
            created.createTime = dateText(now);
            users_.push_back(std::move(created));
            // Taken after push_back, since growth may move earlier elements; the pointer is used
            // only below, before any further insert.
            user = &users_.back();
        }
    } else if (*authType == "tmp") {
        // "tmp" is in kAuthTypes, so it gets past the unsupported-type check and is refused here
        // with 401.
        return refusal(401, "unsupported_auth_type", "临时登录未开放");
    } else {
        // What remains is qq, xl or wx. An account matches when one of its social entries has the
        // same type, uid and access_token.
        auto socialUid = field(fields, "uid");
        auto socialToken = field(fields, "access_token");
        if (!socialUid || !socialToken)
            return refusal(400, "invalid_request", "缺少第三方账号信息");
        for (const auto& u : users_) {
            for (const auto& s : u.social) {
                if (s.authType == *authType && s.uid == *socialUid &&
                    s.accessToken == *socialToken) {
                    user = &u;
                }
            }
        }
        if (!user) return refusal(401, "invalid_credentials", "第三方账号验证失败");
    }

    // 32 hex characters, bound to the client and uid; accessToken accepts each code once, before
    // codeLifetime_ runs out.
    std::string code = randomHex(16);
    codes_[code] = {*clientId, user->uid, now + codeLifetime_};
    json answer = success({{"code", code}});
    if (auto state = field(fields, "state")) answer["state"] = *state;
    return answer;
}

// Always makes a new 40-hex access token. A refresh token is added only when uid is set, and it is
// linked to the access token so that refreshing retires it. expires_in is the lifetime truncated
// to whole seconds (7200.5 gives 7200), and scope is echoed from the request, not checked.
json UserCentre::issueToken(const std::string& clientId, const std::optional<std::string>& uid,
                            const Fields& fields, double now) {
    std::string access = randomHex(20);
    tokens_[access] = {clientId, uid, now + accessTokenLifetime_};
    json answer = success({{"access_token", access},
                           {"token_type", "bearer"},
                           {"expires_in", static_cast<int64_t>(accessTokenLifetime_)}});
    if (uid) {
        std::string refresh = randomHex(20);
        refreshTokens_[refresh] = {clientId, *uid, access, now + refreshTokenLifetime_};
        answer["uid"] = *uid;
        answer["refresh_token"] = refresh;
    }
    if (auto scope = field(fields, "scope")) answer["scope"] = *scope;
    return answer;
}

// The client's id and secret are checked first. A missing or unknown grant_type then gets 400
// unsupported_grant_type.
json UserCentre::accessToken(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto clientId = field(fields, "client_id");
    auto secret = field(fields, "client_secret");
    if (!clientId || !secret || !clients_.count(*clientId) || clients_.at(*clientId) != *secret)
        return refusal(401, "invalid_client", "客户端认证失败");
    const std::string grant = fieldOr(fields, "grant_type", "");
    if (grant == "authorization_code") {
        auto code = field(fields, "code");
        // A missing code field maps to end(), so it fails like an unknown code.
        auto it = code ? codes_.find(*code) : codes_.end();
        // A code issued to another client is refused the same way as an unknown or expired one.
        if (it == codes_.end() || it->second.clientId != *clientId || now >= it->second.expiresAt)
            return refusal(400, "invalid_grant", "授权码无效");
        std::string uid = it->second.uid;
        // uid was copied out first because erasing invalidates it. Erasing before issuing makes
        // each code single-use.
        codes_.erase(it);
        return issueToken(*clientId, uid, fields, now);
    }
    // A token with no uid, hence no refresh token; getUserInfo refuses it with login_required.
    if (grant == "client_credentials") return issueToken(*clientId, std::nullopt, fields, now);
    if (grant == "refresh_token") {
        auto refresh = field(fields, "refresh_token");
        auto it = refresh ? refreshTokens_.find(*refresh) : refreshTokens_.end();
        if (it == refreshTokens_.end() || it->second.clientId != *clientId ||
            now >= it->second.expiresAt) {
            return refusal(401, "refresh_token expired",
                           "登录已失效，请重新登录 (refresh token invalid or expired)");
        }
        std::string uid = it->second.uid;
        // The linked access token is erased by key while it is still readable, before `it` itself
        // goes; the refresh token is single-use too.
        tokens_.erase(it->second.accessToken);  // the renewed token replaces the old one
        refreshTokens_.erase(it);
        return issueToken(*clientId, uid, fields, now);
    }
    return refusal(400, "unsupported_grant_type", "不支持的grant_type");
}

// Checks in order: missing or empty token, unknown token, expiry (now at or after expiresAt), then
// uid. A sent uid must equal the token's, so any uid sent with a client-credentials token gets
// 403. Expired tokens are reported, not removed.
UserCentre::TokenCheck UserCentre::checkTokenLocked(const Fields& fields, double now) const {
    TokenCheck check;
    auto access = field(fields, "access_token");
    if (!access || access->empty()) {
        check.refusal = refusal(401, "invalid_token", "缺少access_token");
        return check;
    }
    auto it = tokens_.find(*access);
    if (it == tokens_.end()) {
        check.refusal = refusal(401, "invalid_token", "access_token无效");
        return check;
    }
    if (now >= it->second.expiresAt) {
        check.refusal = refusal(401, "invalid_token", "access_token已失效");
        return check;
    }
    auto uid = field(fields, "uid");
    if (uid && uid != it->second.uid) {
        check.refusal = refusal(403, "uid_mismatch", "uid与access_token不符");
        return check;
    }
    check.valid = true;
    check.uid = it->second.uid;
    check.clientId = it->second.clientId;
    return check;
}

UserCentre::TokenCheck UserCentre::checkToken(const Fields& fields, double now) const {
    std::lock_guard lock(mutex_);
    return checkTokenLocked(fields, now);
}

// Holds the lock once and calls checkTokenLocked, because checkToken would lock mutex_ again on
// the same thread, which std::mutex does not allow.
json UserCentre::getUserInfo(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto check = checkTokenLocked(fields, now);
    if (!check.valid) return check.refusal;
    if (!check.uid) return refusal(401, "login_required", "请先登录");
    const User* user = findUser(*check.uid);
    if (!user) return refusal(404, "user_not_found", "用户不存在");
    return success(userJson(*user));
}

// The clock is not used. status is 1 when any account has this number in this zone (an account
// without a zone counts as 86) and 0 otherwise.
json UserCentre::checkPhone(const Fields& fields, double) {
    std::lock_guard lock(mutex_);
    auto phone = field(fields, "phone");
    if (!phone || !isPhoneNumber(*phone)) return refusal(400, "invalid_phone", "手机号格式不正确");
    const std::string zone = fieldOr(fields, "phone_zone", "86");
    bool registered = std::any_of(users_.begin(), users_.end(), [&](const User& u) {
        return u.phone == *phone && u.phoneZone.value_or("86") == zone;
    });
    return success({{"status", registered ? 1 : 0}});
}

// Edits a copy and assigns it back only after every field passes, so one bad field changes
// nothing. access_token and uid are skipped; any other key outside kEditable refuses the whole
// request. Empty avatar and address texts are stored as sent.
json UserCentre::editUserInfo(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto check = checkTokenLocked(fields, now);
    if (!check.valid) return check.refusal;
    if (!check.uid) return refusal(401, "login_required", "请先登录");
    User* user = findUser(*check.uid);
    if (!user) return refusal(404, "user_not_found", "用户不存在");
    static const std::set<std::string> kEditable = {
        "nick_name", "avatar_large", "avatar_small", "address_normal", "gender", "password"};
    User edited = *user;
    bool changed = false;
    for (const auto& [key, value] : fields) {
        if (key == "access_token" || key == "uid") continue;
        // std::map iterates in key order, so among several bad keys the alphabetically first is
        // reported.
        if (!kEditable.count(key)) return refusal(400, "invalid_field", "不支持修改的字段：" + key);
        changed = true;
        if (key == "nick_name") {
            if (value.empty()) return refusal(400, "invalid_field", "昵称不能为空");
            edited.nickName = value;
        } else if (key == "avatar_large") {
            edited.avatarLarge = value;
        } else if (key == "avatar_small") {
            edited.avatarSmall = value;
        } else if (key == "address_normal") {
            edited.addressNormal = value;
        } else if (key == "gender") {
            if (value != "0" && value != "1" && value != "2")
                return refusal(400, "invalid_field", "性别取值不正确");
            // value is "0", "1" or "2" here, so subtracting '0' gives 0, 1 or 2.
            edited.gender = value[0] - '0';
        } else if (key == "password") {
            // Counts bytes, so six ASCII characters pass, and so do two three-byte UTF-8
            // characters.
            if (value.size() < 6) return refusal(400, "invalid_field", "密码至少6位");
            setPassword(edited, value);
        }
    }
    // Only access_token or uid was sent.
    if (!changed) return refusal(400, "invalid_request", "没有要修改的字段");
    *user = std::move(edited);
    return success({{"status", 1}});
}

// Answers status 1 or 0 and leaves the code in place, unlike authorize, so a code checked here
// still signs in afterwards.
json UserCentre::checkPhoneCode(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto phone = field(fields, "phone");
    auto code = field(fields, "code");
    if (!phone || !isPhoneNumber(*phone) || !code || code->empty())
        return refusal(400, "invalid_request", "请输入手机号和验证码");
    auto it = smsCodes_.find(phoneKey(fieldOr(fields, "phone_zone", "86"), *phone));
    bool valid = it != smsCodes_.end() && it->second.code == *code && now < it->second.expiresAt;
    return success({{"status", valid ? 1 : 0}});
}

// Replaces any earlier code for the number with six new digits, so only the latest one works. The
// code is only stored here and never put in the answer; lastSmsCode reads it back.
json UserCentre::sendPhoneCode(const Fields& fields, double now) {
    std::lock_guard lock(mutex_);
    auto phone = field(fields, "phone");
    if (!phone || !isPhoneNumber(*phone)) return refusal(400, "invalid_phone", "手机号格式不正确");
    smsCodes_[phoneKey(fieldOr(fields, "phone_zone", "86"), *phone)] = {randomDigits(6),
                                                                        now + smsCodeLifetime_};
    return success({{"status", 1}});
}

// Returns the stored code even after it expired. The zone is used exactly as given, with no
// default.
std::optional<std::string> UserCentre::lastSmsCode(const std::string& phone,
                                                   const std::string& zone) const {
    std::lock_guard lock(mutex_);
    auto it = smsCodes_.find(phoneKey(zone, phone));
    if (it == smsCodes_.end()) return std::nullopt;
    return it->second.code;
}

// The same object getUserInfo answers with, without server_status.
std::optional<json> UserCentre::user(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const User* u = findUser(uid);
    if (!u) return std::nullopt;
    return userJson(*u);
}

// First account in users_ whose user name equals username; accounts without one never match.
std::optional<std::string> UserCentre::uidForUsername(const std::string& username) const {
    std::lock_guard lock(mutex_);
    for (const auto& u : users_)
        if (u.username == username) return u.uid;
    return std::nullopt;
}

// seed does not refuse repeated ids, so with repeats the earliest account wins.
std::optional<std::string> UserCentre::uidForId(int64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& u : users_)
        if (u.id == id) return u.uid;
    return std::nullopt;
}

// false for an unknown uid and for an account with no password.
bool UserCentre::passwordMatches(const std::string& uid, const std::string& password) const {
    std::lock_guard lock(mutex_);
    const User* u = findUser(uid);
    return u && verifyPassword(*u, password);
}

}  // namespace jvpeer
