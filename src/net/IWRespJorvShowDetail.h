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
    std::optional<int64_t> show_id;
    std::optional<double> video_time;  // seconds; may be fractional

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("show_id", &Self::show_id),
                                                   field("video_time", &Self::video_time),
                                               });
        return list;
    }
};

struct IWRespJorvShowDetail : IWRespModel<IWRespJorvShowDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<int64_t> id;  // the uploader, for the uploader card and following
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<std::string> show_intro;
    std::optional<std::string> video_cover_480x640;  // relative to the primary media host
    std::optional<std::string> video;                // object key in the private bucket
    std::optional<int64_t> video_group;
    std::optional<double> video_time;  // seconds; may be fractional
    std::optional<int64_t> video_type;
    std::optional<int64_t> video_rotate;
    std::optional<int64_t> count_view;
    std::optional<int64_t> count_like;  // written back by the detail engine after a like
    std::optional<int64_t> cmnt_link_id;
    std::optional<int64_t> count_comments;
    std::optional<int64_t> like_biz_link_id;
    std::optional<int64_t> collect_biz_link_id;
    std::optional<int64_t> scenic_id;
    // Text like everywhere else: the server sends the name, sometimes a number; both are kept.
    std::optional<std::string> scenic_name;
    std::optional<double> lng;
    std::optional<double> lat;
    std::optional<kit::Date> create_time;
    std::optional<int64_t> travels_id;
    // The video's media description; only a JSON object (or text holding one) is kept.
    std::optional<kit::JsonObject> avinfo;
    std::optional<std::string> bk_url;  // relative to the primary media host
    std::optional<std::vector<IWRespJorvShowDetailChildShowListDetail>> child_show_list;

    // avinfo from its JSON text. An empty text changes nothing; text that is not a JSON object
    // leaves avinfo empty. The mapper applies the same rule when the answer sends avinfo as text.
    void setAvinfoWithNSString(std::string_view text);

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("id", &Self::id),
                                     field("nick_name", &Self::nick_name),
                                     field("avatar_small", &Self::avatar_small),
                                     field("show_intro", &Self::show_intro),
                                     field("video_cover_480x640", &Self::video_cover_480x640),
                                     field("video", &Self::video),
                                     field("video_group", &Self::video_group),
                                     field("video_time", &Self::video_time),
                                     field("video_type", &Self::video_type),
                                     field("video_rotate", &Self::video_rotate),
                                     field("count_view", &Self::count_view),
                                     field("count_like", &Self::count_like),
                                     field("cmnt_link_id", &Self::cmnt_link_id),
                                     field("count_comments", &Self::count_comments),
                                     field("like_biz_link_id", &Self::like_biz_link_id),
                                     field("collect_biz_link_id", &Self::collect_biz_link_id),
                                     field("scenic_id", &Self::scenic_id),
                                     field("scenic_name", &Self::scenic_name),
                                     field("lng", &Self::lng),
                                     field("lat", &Self::lat),
                                     field("create_time", &Self::create_time),
                                     field("travels_id", &Self::travels_id),
                                     field("avinfo", &Self::avinfo, kit::JsonFromText),
                                     field("bk_url", &Self::bk_url),
                                     field("child_show_list", &Self::child_show_list),
                                 });
        return list;
    }
};
