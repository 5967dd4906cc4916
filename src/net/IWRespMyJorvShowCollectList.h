#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWRespList.h"

// The signed-in user's collected shows, kept together with its rows as the answer defines them.

// One collected show; the collections screen copies it into its own subclass through
// toDictionary().
struct IWRespMyJorvShowCollectListDetail
    : IWRespModel<IWRespMyJorvShowCollectListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (video_group, int64_t),
        (show_intro, std::string),
        (scenic_name, std::string),
        (video_cover_290x190, std::string),  // relative to the primary media host
        (id, int64_t),  // the uploader
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (collect_time, kit::Date)  // when the user collected the show
    )
    // clang-format on
};

struct IWRespMyJorvShowCollectList
    : IWRespList<IWRespMyJorvShowCollectList, IWRespMyJorvShowCollectListDetail> {};
