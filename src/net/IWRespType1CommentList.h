#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWRespList.h"

// A show's comment thread and its comments, kept together as the answer defines them.

// One comment; the comment screens copy it into their own subclass through toDictionary().
struct IWRespType1CommentListDetail : IWRespModel<IWRespType1CommentListDetail, IWBaseResp> {
    // clang-format off
    KIT_FIELDS(
        (cmnt_id, int64_t),
        (id, int64_t),  // the author
        (nick_name, std::string),
        (avatar_small, kit::Address),
        (comment, std::string),
        (star, int64_t),
        (create_time, kit::Date),
        (reply_id, int64_t),  // present when the comment replies to another one
        (reply_nick_name, std::string),
        (reply_avatar_small, kit::Address),
        (reply_comment, std::string),
        (count_useful, int64_t)  // written back by the comment cell after marking
    )
    // clang-format on
};

struct IWRespType1CommentList : IWRespList<IWRespType1CommentList, IWRespType1CommentListDetail> {
    // clang-format off
    KIT_FIELDS(
        (cmnt_link_id, int64_t),
        (count_comments, int64_t)
    )
    // clang-format on
};
