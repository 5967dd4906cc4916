#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "net/IWRespList.h"

// The users the signed-in user follows, kept together with its rows as the answer defines them.

struct IWRespAttentionUserListDetail : IWRespModel<IWRespAttentionUserListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (id, int64_t),
        (nick_name, std::string),
        (avatar_large, kit::Address),
        (avatar_small, kit::Address),
        (count_shows, int64_t),
        (count_fans, int64_t),
        (count_attention, int64_t)
    )
    // clang-format on
};

struct IWRespAttentionUserList
    : IWRespList<IWRespAttentionUserList, IWRespAttentionUserListDetail> {};
