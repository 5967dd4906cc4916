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
    std::optional<int64_t> id;
    std::optional<std::string> uid;
    std::optional<std::string> username;
    std::optional<std::string> email;
    std::optional<std::string> phone_zone;
    std::optional<std::string> phone;
    std::optional<kit::Date> create_time;
    std::optional<int64_t> status;
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_large;
    std::optional<kit::Address> avatar_small;
    std::optional<int64_t> gender;  // 0 not set, 1 male, 2 female
    std::optional<std::string> address_normal;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("id", &Self::id, kit::PrimaryKey | kit::Required),
            field("uid", &Self::uid, kit::OptionalColumn),
            field("username", &Self::username, kit::OptionalColumn),
            field("email", &Self::email, kit::OptionalColumn),
            field("phone_zone", &Self::phone_zone, kit::OptionalColumn),
            field("phone", &Self::phone, kit::OptionalColumn),
            field("create_time", &Self::create_time, kit::OptionalColumn),
            field("status", &Self::status, kit::Required),
            field("nick_name", &Self::nick_name, kit::OptionalColumn),
            field("avatar_large", &Self::avatar_large, kit::OptionalColumn),
            field("avatar_small", &Self::avatar_small, kit::OptionalColumn),
            field("gender", &Self::gender, kit::Required),
            field("address_normal", &Self::address_normal, kit::OptionalColumn),
        };
        return list;
    }
};
