#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Address.h"
#include "net/IWBaseResp.h"

// A user's card: the uploader card and the user centre.
struct IWRespUserInfo : IWRespModel<IWRespUserInfo, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (id, int64_t),
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (avatar_large, kit::Address),
        (count_shows, int64_t),
        (count_fans, int64_t),
        (count_attention, int64_t),
        (city, std::string)
    )
    // clang-format on
};
