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
    // clang-format off
    KIT_FIELDS(
        (uid, std::string),  // absent on client-credentials tokens
        (accessToken, std::string, "access_token", kit::Required),
        (refreshToken, std::string, "refresh_token"),
        (tokenType, std::string, "token_type", kit::Required),
        (expiresIn, int64_t, "expires_in", kit::Required),  // seconds
        (scope, std::string),
        (createTime, kit::Date, "create_time"),
        (updateTime, kit::Date, "update_time")
    )
    // clang-format on

    // When the token stops being valid: updateTime (1970 when missing) plus expiresIn (0 when
    // missing), in seconds since 1970. Floating point, so no lifetime a server sends can wrap
    // it round: the sum only grows very large or very small.
    double expiresAt() const;

    // YES once expiresAt() is at or before the present time on the kit clock.
    bool isAccessTokenExpires() const;
};
