#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "kit/base/Model.h"

// An account as the user centre describes it. Its dictionary keys are the snake_case names the
// server and the uc_user table use. An answer without the numeric id, the status or the gender
// does not make a record.
struct IWUser : kit::Model<IWUser> {
    // clang-format off
    KIT_FIELDS(
        (uid, std::string),  // the user-centre identifier, filled from the token
        (id, int64_t, kit::Required),  // the identifier in the application API
        (username, std::string),
        (email, std::string),
        (phoneZone, std::string, "phone_zone"),
        (phone, std::string),
        (createTime, kit::Date, "create_time"),
        (status, int64_t, kit::Required),
        (nickName, std::string, "nick_name"),
        (avatarLarge, kit::Address, "avatar_large"),
        (avatarSmall, kit::Address, "avatar_small"),
        (gender, int64_t, kit::Required),  // 0 not set, 1 male, 2 female
        (addressNormal, std::string, "address_normal")
    )
    // clang-format on
};
