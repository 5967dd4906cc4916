#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "kit/base/ModelValue.h"
#include "net/IWBaseResp.h"

// The show detail answer and its child shows, kept together as the answer defines them.

struct IWRespJorvShowDetailChildShowListDetail
    : IWRespModel<IWRespJorvShowDetailChildShowListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (video_time, double)  // seconds; may be fractional
    )
    // clang-format on
};

struct IWRespJorvShowDetail : IWRespModel<IWRespJorvShowDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (id, int64_t),  // the uploader, for the uploader card and following
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (show_intro, std::string),
        (video_cover_480x640, std::string),  // relative to the primary media host
        (video, std::string),  // object key in the private bucket
        (video_group, int64_t),
        (video_time, double),  // seconds; may be fractional
        (video_type, int64_t),
        (video_rotate, int64_t),
        (count_view, int64_t),
        (count_like, int64_t),  // written back by the detail engine after a like
        (cmnt_link_id, int64_t),
        (count_comments, int64_t),
        (like_biz_link_id, int64_t),
        (collect_biz_link_id, int64_t),
        (scenic_id, int64_t),
        // Text like everywhere else: the server sends the name, sometimes a number; both are kept.
        (scenic_name, std::string),
        (lng, double),
        (lat, double),
        (create_time, kit::Date),
        (travels_id, int64_t),
        // The video's media description; only a JSON object (or text holding one) is kept.
        (avinfo, kit::JsonObject, kit::JsonFromText),
        (bk_url, std::string),  // relative to the primary media host
        (child_show_list, std::vector<IWRespJorvShowDetailChildShowListDetail>)
    )
    // clang-format on

    // avinfo from its JSON text. An empty text changes nothing; text that is not a JSON object
    // leaves avinfo empty. The mapper applies the same rule when the answer sends avinfo as text.
    void setAvinfoWithNSString(std::string_view text);
};
