#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWBaseResp.h"

// A show's comment thread and its comments, kept together as the answer defines them.

// One comment; the comment screens copy it into their own subclass through toDictionary().
struct IWRespType1CommentListDetail : IWRespModel<IWRespType1CommentListDetail, IWBaseResp> {
    std::optional<int64_t> cmnt_id;
    std::optional<int64_t> id;  // the author
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<std::string> comment;
    std::optional<int64_t> star;
    std::optional<kit::Date> create_time;
    std::optional<int64_t> reply_id;  // present when the comment replies to another one
    std::optional<std::string> reply_nick_name;
    std::optional<kit::Address> reply_avatar_small;
    std::optional<std::string> reply_comment;
    std::optional<int64_t> count_useful;  // written back by the comment cell after marking

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("cmnt_id", &Self::cmnt_id),
                                     field("id", &Self::id),
                                     field("nick_name", &Self::nick_name),
                                     field("avatar_small", &Self::avatar_small),
                                     field("comment", &Self::comment),
                                     field("star", &Self::star),
                                     field("create_time", &Self::create_time),
                                     field("reply_id", &Self::reply_id),
                                     field("reply_nick_name", &Self::reply_nick_name),
                                     field("reply_avatar_small", &Self::reply_avatar_small),
                                     field("reply_comment", &Self::reply_comment),
                                     field("count_useful", &Self::count_useful),
                                 });
        return list;
    }
};

struct IWRespType1CommentList : IWRespModel<IWRespType1CommentList, IWBaseResp> {
    std::optional<int64_t> cmnt_link_id;
    std::optional<int64_t> count_comments;
    std::optional<std::vector<IWRespType1CommentListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("cmnt_link_id", &Self::cmnt_link_id),
                                                   field("count_comments", &Self::count_comments),
                                                   field("list", &Self::list),
                                               });
        return list;
    }
};
