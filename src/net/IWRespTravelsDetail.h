#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/ModelValue.h"
#include "net/IWRespList.h"

// A travel (footprint) with its stops, kept together as the answer defines them.

// One image entry of a stop. No answer refers to it: a stop's img_list is a plain list of texts.
struct IWRespTravelsDetailImgListDetail
    : IWRespModel<IWRespTravelsDetailImgListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (img, std::string)
    )
    // clang-format on
};

// One stop of a travel.
struct IWRespTravelsDetailListDetail : IWRespModel<IWRespTravelsDetailListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (video_cover, std::string),  // relative to the primary media host
        (video, std::string),  // object key in the private bucket
        (video_time, double),  // seconds; may be fractional
        (lng, double),
        (lat, double),
        (like_biz_link_id, int64_t),
        (collect_biz_link_id, int64_t),
        (travel_time, std::string),  // the server's text as sent, not read as a date
        (travel_intro, std::string),
        (scenic_id, int64_t),
        (scenic_name, std::string),
        (img_list, kit::JsonArray)  // texts relative to the primary media host
    )
    // clang-format on
};

// The answer of both the travel detail and the footprint of a show.
struct IWRespTravelsDetail : IWRespList<IWRespTravelsDetail, IWRespTravelsDetailListDetail> {
    // clang-format off
    KIT_FIELDS(
        (travels_id, int64_t),
        (id, int64_t)  // the owner
    )
    // clang-format on
};
