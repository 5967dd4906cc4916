#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Date.h"
#include "kit/base/Model.h"

// An OAuth token record. Its dictionary keys are the snake_case names the OAuth answers and the
// uc_access_token table use. An answer without the token, its type or its lifetime does not
// make a record. createTime and updateTime are ours, set when the token is obtained.
struct IWAccessToken : kit::Model<IWAccessToken> {
    std::optional<std::string> uid;  // absent on client-credentials tokens
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> tokenType;
    std::optional<int64_t> expiresIn;  // seconds
    std::optional<std::string> scope;
    std::optional<kit::Date> createTime;
    std::optional<kit::Date> updateTime;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("uid", &Self::uid),
            field("access_token", &Self::accessToken, kit::Required),
            field("refresh_token", &Self::refreshToken),
            field("token_type", &Self::tokenType, kit::Required),
            field("expires_in", &Self::expiresIn, kit::Required),
            field("scope", &Self::scope),
            field("create_time", &Self::createTime),
            field("update_time", &Self::updateTime),
        };
        return list;
    }

    // When the token stops being valid: updateTime (1970 when missing) plus expiresIn (0 when
    // missing), in seconds since 1970. Floating point, so no lifetime a server sends can wrap
    // it round: the sum only grows very large or very small.
    double expiresAt() const;

    // YES once expiresAt() is at or before the present time on the kit clock.
    bool isAccessTokenExpires() const;
};
