#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "net/IWBaseResp.h"

// The scenic area at a position.
struct IWRespScenicByGeo : IWRespModel<IWRespScenicByGeo, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (scenic_id, int64_t),
        (scenic_name, std::string),
        (scenic_type, int64_t)
    )
    // clang-format on
};
