#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWRespList.h"

// The scenic show list's answer, its rows and the comments inside a row, kept together as the
// answer defines them.

// One comment shown under a show in its list cell.
struct IWRespJorvShowListCommentListDetail
    : IWRespModel<IWRespJorvShowListCommentListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (cmnt_id, int64_t),
        (id, int64_t),  // the author
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (comment, std::string),
        (create_time, kit::Date),
        (reply_user_id, int64_t),
        (reply_nick_name, std::string),
        (reply_avatar_small, std::string),  // the server's text, not checked as an address
        (reply_comment, std::string)
    )
    // clang-format on
};

// One show of a scenic list.
struct IWRespJorvShowListDetail : IWRespModel<IWRespJorvShowListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (show_id, int64_t),
        (id, int64_t),  // the uploader
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (video_group, int64_t),
        (show_intro, std::string),
        (scenic_name, std::string),
        (video_cover_290x190, std::string),  // relative to the primary media host
        (video_type, int64_t),
        (count_view, int64_t),
        (count_like, int64_t),
        (create_time, kit::Date),
        (count_comments, int64_t),
        (comment_list, std::vector<IWRespJorvShowListCommentListDetail>)
    )
    // clang-format on
};

struct IWRespJorvShowList : IWRespList<IWRespJorvShowList, IWRespJorvShowListDetail> {
    // clang-format off
    KIT_FIELDS(
        (display_travels, int64_t),  // the scenic area has a travel-notes tab
        (display_wall, int64_t),  // ... a photo-wall tab
        (display_live, int64_t)
    )
    // clang-format on
};
