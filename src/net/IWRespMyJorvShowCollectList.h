#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "kit/base/Date.h"
#include "net/IWBaseResp.h"

// The signed-in user's collected shows, kept together with its rows as the answer defines them.

// One collected show; the collections screen copies it into its own subclass through
// toDictionary().
struct IWRespMyJorvShowCollectListDetail
    : IWRespModel<IWRespMyJorvShowCollectListDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<int64_t> video_group;
    std::optional<std::string> show_intro;
    std::optional<std::string> scenic_name;
    std::optional<std::string> video_cover_290x190;  // relative to the primary media host
    std::optional<int64_t> id;                       // the uploader
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<kit::Date> collect_time;  // when the user collected the show

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("video_group", &Self::video_group),
                                     field("show_intro", &Self::show_intro),
                                     field("scenic_name", &Self::scenic_name),
                                     field("video_cover_290x190", &Self::video_cover_290x190),
                                     field("id", &Self::id),
                                     field("nick_name", &Self::nick_name),
                                     field("avatar_small", &Self::avatar_small),
                                     field("collect_time", &Self::collect_time),
                                 });
        return list;
    }
};

struct IWRespMyJorvShowCollectList : IWRespModel<IWRespMyJorvShowCollectList, IWBaseResp> {
    std::optional<std::vector<IWRespMyJorvShowCollectListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
