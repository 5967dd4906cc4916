#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "net/IWBaseResp.h"

// The signed-in user's published shows, kept together with its rows as the answer defines them.

struct IWRespMyJorvShowListDetail : IWRespModel<IWRespMyJorvShowListDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<int64_t> video_group;
    std::optional<std::string> show_intro;
    std::optional<std::string> scenic_name;
    std::optional<std::string> video_cover_290x190;  // relative to the primary media host
    std::optional<int64_t> count_view;
    std::optional<int64_t> count_like;
    std::optional<int64_t> count_comments;
    std::optional<kit::Date> create_time;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("video_group", &Self::video_group),
                                     field("show_intro", &Self::show_intro),
                                     field("scenic_name", &Self::scenic_name),
                                     field("video_cover_290x190", &Self::video_cover_290x190),
                                     field("count_view", &Self::count_view),
                                     field("count_like", &Self::count_like),
                                     field("count_comments", &Self::count_comments),
                                     field("create_time", &Self::create_time),
                                 });
        return list;
    }
};

struct IWRespMyJorvShowList : IWRespModel<IWRespMyJorvShowList, IWBaseResp> {
    std::optional<std::vector<IWRespMyJorvShowListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
