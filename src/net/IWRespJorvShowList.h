#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWBaseResp.h"

// The scenic show list's answer, its rows and the comments inside a row, kept together as the
// answer defines them.

// One comment shown under a show in its list cell.
struct IWRespJorvShowListCommentListDetail
    : IWRespModel<IWRespJorvShowListCommentListDetail, IWBaseResp> {
    std::optional<int64_t> cmnt_id;
    std::optional<int64_t> id;  // the author
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<std::string> comment;
    std::optional<kit::Date> create_time;
    std::optional<int64_t> reply_user_id;
    std::optional<std::string> reply_nick_name;
    std::optional<std::string> reply_avatar_small;  // the server's text, not checked as an address
    std::optional<std::string> reply_comment;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("cmnt_id", &Self::cmnt_id),
                                     field("id", &Self::id),
                                     field("nick_name", &Self::nick_name),
                                     field("avatar_small", &Self::avatar_small),
                                     field("comment", &Self::comment),
                                     field("create_time", &Self::create_time),
                                     field("reply_user_id", &Self::reply_user_id),
                                     field("reply_nick_name", &Self::reply_nick_name),
                                     field("reply_avatar_small", &Self::reply_avatar_small),
                                     field("reply_comment", &Self::reply_comment),
                                 });
        return list;
    }
};

// One show of a scenic list.
struct IWRespJorvShowListDetail : IWRespModel<IWRespJorvShowListDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<int64_t> id;  // the uploader
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<int64_t> video_group;
    std::optional<std::string> show_intro;
    std::optional<std::string> scenic_name;
    std::optional<std::string> video_cover_290x190;  // relative to the primary media host
    std::optional<int64_t> video_type;
    std::optional<int64_t> count_view;
    std::optional<int64_t> count_like;
    std::optional<kit::Date> create_time;
    std::optional<int64_t> count_comments;
    std::optional<std::vector<IWRespJorvShowListCommentListDetail>> comment_list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("id", &Self::id),
                                     field("nick_name", &Self::nick_name),
                                     field("avatar_small", &Self::avatar_small),
                                     field("video_group", &Self::video_group),
                                     field("show_intro", &Self::show_intro),
                                     field("scenic_name", &Self::scenic_name),
                                     field("video_cover_290x190", &Self::video_cover_290x190),
                                     field("video_type", &Self::video_type),
                                     field("count_view", &Self::count_view),
                                     field("count_like", &Self::count_like),
                                     field("create_time", &Self::create_time),
                                     field("count_comments", &Self::count_comments),
                                     field("comment_list", &Self::comment_list),
                                 });
        return list;
    }
};

struct IWRespJorvShowList : IWRespModel<IWRespJorvShowList, IWBaseResp> {
    std::optional<int64_t> display_travels;  // the scenic area has a travel-notes tab
    std::optional<int64_t> display_wall;     // ... a photo-wall tab
    std::optional<int64_t> display_live;
    std::optional<std::vector<IWRespJorvShowListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("display_travels", &Self::display_travels),
                                                   field("display_wall", &Self::display_wall),
                                                   field("display_live", &Self::display_live),
                                                   field("list", &Self::list),
                                               });
        return list;
    }
};
