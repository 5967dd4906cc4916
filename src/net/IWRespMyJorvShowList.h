#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "net/IWRespList.h"

// The signed-in user's published shows, kept together with its rows as the answer defines them.

struct IWRespMyJorvShowListDetail : IWRespModel<IWRespMyJorvShowListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (video_group, int64_t),
        (show_intro, std::string),
        (scenic_name, std::string),
        (video_cover_290x190, std::string),  // relative to the primary media host
        (count_view, int64_t),
        (count_like, int64_t),
        (count_comments, int64_t),
        (create_time, kit::Date)
    )
    // clang-format on
};

struct IWRespMyJorvShowList : IWRespList<IWRespMyJorvShowList, IWRespMyJorvShowListDetail> {};
