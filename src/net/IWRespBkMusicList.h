#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/IWRespList.h"

// The background-music choice, kept together with its tracks as the answer defines them.

struct IWRespBkMusicListDetail : IWRespModel<IWRespBkMusicListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (bk_id, int64_t),  // sent with a publication
        (bk_name, std::string),
        (bk_url, std::string)  // relative to the primary media host
    )
    // clang-format on
};

struct IWRespBkMusicList : IWRespList<IWRespBkMusicList, IWRespBkMusicListDetail> {};
