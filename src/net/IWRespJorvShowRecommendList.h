#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "net/IWBaseResp.h"

// The recommended feed's answer and its rows, kept together as the answer defines them.

// One recommended show.
struct IWRespJorvShowRecommendListDetail
    : IWRespModel<IWRespJorvShowRecommendListDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<std::string> show_intro;
    std::optional<int64_t> scenic_id;
    std::optional<std::string> scenic_name;
    std::optional<std::string> video_cover_640x380;  // relative to the primary media host
    std::optional<int64_t> count_view;
    std::optional<int64_t> count_like;
    std::optional<int64_t> count_comments;
    std::optional<kit::Date> create_time;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("show_intro", &Self::show_intro),
                                     field("scenic_id", &Self::scenic_id),
                                     field("scenic_name", &Self::scenic_name),
                                     field("video_cover_640x380", &Self::video_cover_640x380),
                                     field("count_view", &Self::count_view),
                                     field("count_like", &Self::count_like),
                                     field("count_comments", &Self::count_comments),
                                     field("create_time", &Self::create_time),
                                 });
        return list;
    }
};

struct IWRespJorvShowRecommendList : IWRespModel<IWRespJorvShowRecommendList, IWBaseResp> {
    std::optional<std::vector<IWRespJorvShowRecommendListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
