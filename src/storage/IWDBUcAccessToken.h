#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/base/Date.h"
#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of uc_access_token: the user's token (at most one row). Both tokens are sealed at rest;
// the database layer seals them on writing and opens them on reading.
struct IWDBUcAccessToken : kit::Model<IWDBUcAccessToken, IWBaseDBModel> {
    std::optional<std::string> access_token;
    std::optional<std::string> uid;
    std::optional<std::string> refresh_token;
    std::optional<std::string> token_type;
    std::optional<int64_t> expires_in;  // seconds
    std::optional<std::string> scope;
    std::optional<kit::Date> create_time;
    std::optional<kit::Date> update_time;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("access_token", &Self::access_token, kit::PrimaryKey | kit::Required),
            field("uid", &Self::uid, kit::OptionalColumn),
            field("refresh_token", &Self::refresh_token, kit::OptionalColumn),
            field("token_type", &Self::token_type, kit::Required),
            field("expires_in", &Self::expires_in, kit::Required),
            field("scope", &Self::scope, kit::OptionalColumn),
            field("create_time", &Self::create_time, kit::OptionalColumn),
            field("update_time", &Self::update_time, kit::OptionalColumn),
        };
        return list;
    }

    static std::span<const std::string_view> sealedColumns() {
        static constexpr std::array<std::string_view, 2> columns{"access_token", "refresh_token"};
        return columns;
    }
};
