#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "net/IWRespList.h"

// Scenic areas found by name, kept together with its rows as the answer defines them.

struct IWRespScenicAreaListDetail : IWRespModel<IWRespScenicAreaListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (scenic_id, int64_t),
        (scenic_name, std::string),
        (scenic_cover_200x200, kit::Address)
    )
    // clang-format on
};

struct IWRespScenicAreaList : IWRespList<IWRespScenicAreaList, IWRespScenicAreaListDetail> {};
