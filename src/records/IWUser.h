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
    std::optional<std::string> uid;  // the user-centre identifier, filled from the token
    std::optional<int64_t> id;       // the identifier in the application API
    std::optional<std::string> username;
    std::optional<std::string> email;
    std::optional<std::string> phoneZone;
    std::optional<std::string> phone;
    std::optional<kit::Date> createTime;
    std::optional<int64_t> status;
    std::optional<std::string> nickName;
    std::optional<kit::Address> avatarLarge;
    std::optional<kit::Address> avatarSmall;
    std::optional<int64_t> gender;  // 0 not set, 1 male, 2 female
    std::optional<std::string> addressNormal;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("uid", &Self::uid),
            field("id", &Self::id, kit::Required),
            field("username", &Self::username),
            field("email", &Self::email),
            field("phone_zone", &Self::phoneZone),
            field("phone", &Self::phone),
            field("create_time", &Self::createTime),
            field("status", &Self::status, kit::Required),
            field("nick_name", &Self::nickName),
            field("avatar_large", &Self::avatarLarge),
            field("avatar_small", &Self::avatarSmall),
            field("gender", &Self::gender, kit::Required),
            field("address_normal", &Self::addressNormal),
        };
        return list;
    }
};
