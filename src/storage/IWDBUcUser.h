#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of uc_user: the signed-in user (at most one row).
struct IWDBUcUser : kit::Model<IWDBUcUser, IWBaseDBModel> {
    // clang-format off
    KIT_FIELDS(
        (id, int64_t, kit::PrimaryKey | kit::Required),
        (uid, std::string, kit::OptionalColumn),
        (username, std::string, kit::OptionalColumn),
        (email, std::string, kit::OptionalColumn),
        (phone_zone, std::string, kit::OptionalColumn),
        (phone, std::string, kit::OptionalColumn),
        (create_time, kit::Date, kit::OptionalColumn),
        (status, int64_t, kit::Required),
        (nick_name, std::string, kit::OptionalColumn),
        (avatar_large, kit::Address, kit::OptionalColumn),
        (avatar_small, kit::Address, kit::OptionalColumn),
        (gender, int64_t, kit::Required),  // 0 not set, 1 male, 2 female
        (address_normal, std::string, kit::OptionalColumn))
    // clang-format on
};
