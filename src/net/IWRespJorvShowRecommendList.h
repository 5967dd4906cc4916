#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "net/IWRespList.h"

// The recommended feed's answer and its rows, kept together as the answer defines them.

// One recommended show.
struct IWRespJorvShowRecommendListDetail
    : IWRespModel<IWRespJorvShowRecommendListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (show_intro, std::string),
        (scenic_id, int64_t),
        (scenic_name, std::string),
        (video_cover_640x380, std::string),  // relative to the primary media host
        (count_view, int64_t),
        (count_like, int64_t),
        (count_comments, int64_t),
        (create_time, kit::Date)
    )
    // clang-format on
};

struct IWRespJorvShowRecommendList
    : IWRespList<IWRespJorvShowRecommendList, IWRespJorvShowRecommendListDetail> {};
