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
    // clang-format off
    KIT_FIELDS(
        (access_token, std::string, kit::PrimaryKey | kit::Required),
        (uid, std::string, kit::OptionalColumn),
        (refresh_token, std::string, kit::OptionalColumn),
        (token_type, std::string, kit::Required),
        (expires_in, int64_t, kit::Required),  // seconds
        (scope, std::string, kit::OptionalColumn),
        (create_time, kit::Date, kit::OptionalColumn),
        (update_time, kit::Date, kit::OptionalColumn))
    // clang-format on

    static std::span<const std::string_view> sealedColumns() {
        static constexpr std::array<std::string_view, 2> columns{"access_token", "refresh_token"};
        return columns;
    }
};
