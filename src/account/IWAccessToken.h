/*
 * Holds an OAuth token record whose members are all optional, so a partial answer or row can still
 * fill it. One static field list binds each member to its snake_case key, and the kit::Model base
 * works from that list.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Date.h"
#include "kit/base/Model.h"

// An OAuth token record. Its dictionary keys are the snake_case names the OAuth answers and the
// uc_access_token table use.
struct IWAccessToken : kit::Model<IWAccessToken> {
    std::optional<std::string> uid;
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> tokenType;
    std::optional<int64_t> expiresIn;  // seconds
    std::optional<std::string> scope;
    std::optional<kit::Date> createTime;
    std::optional<kit::Date> updateTime;

    static const kit::FieldList<Self>& fields() {
        // A function-local static: it is built once, on the first call, and every later call
        // returns the same list.
        static const kit::FieldList<Self> list{
            field("uid", &Self::uid),
            field("access_token", &Self::accessToken),
            field("refresh_token", &Self::refreshToken),
            field("token_type", &Self::tokenType),
            field("expires_in", &Self::expiresIn),
            field("scope", &Self::scope),
            field("create_time", &Self::createTime),
            field("update_time", &Self::updateTime),
        };
        return list;
    }
};
