#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/ModelValue.h"
#include "net/IWBaseResp.h"

// A travel (footprint) with its stops, kept together as the answer defines them.

// One image entry of a stop. No answer refers to it: a stop's img_list is a plain list of texts.
struct IWRespTravelsDetailImgListDetail
    : IWRespModel<IWRespTravelsDetailImgListDetail, IWBaseResp> {
    std::optional<std::string> img;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("img", &Self::img)});
        return list;
    }
};

// One stop of a travel.
struct IWRespTravelsDetailListDetail : IWRespModel<IWRespTravelsDetailListDetail, IWBaseResp> {
    std::optional<int64_t> show_id;
    std::optional<std::string> video_cover;  // relative to the primary media host
    std::optional<std::string> video;        // object key in the private bucket
    std::optional<double> video_time;        // seconds; may be fractional
    std::optional<double> lng;
    std::optional<double> lat;
    std::optional<int64_t> like_biz_link_id;
    std::optional<int64_t> collect_biz_link_id;
    std::optional<std::string> travel_time;  // the server's text as sent, not read as a date
    std::optional<std::string> travel_intro;
    std::optional<int64_t> scenic_id;
    std::optional<std::string> scenic_name;
    std::optional<kit::JsonArray> img_list;  // texts relative to the primary media host

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("show_id", &Self::show_id),
                                     field("video_cover", &Self::video_cover),
                                     field("video", &Self::video),
                                     field("video_time", &Self::video_time),
                                     field("lng", &Self::lng),
                                     field("lat", &Self::lat),
                                     field("like_biz_link_id", &Self::like_biz_link_id),
                                     field("collect_biz_link_id", &Self::collect_biz_link_id),
                                     field("travel_time", &Self::travel_time),
                                     field("travel_intro", &Self::travel_intro),
                                     field("scenic_id", &Self::scenic_id),
                                     field("scenic_name", &Self::scenic_name),
                                     field("img_list", &Self::img_list),
                                 });
        return list;
    }
};

// The answer of both the travel detail and the footprint of a show.
struct IWRespTravelsDetail : IWRespModel<IWRespTravelsDetail, IWBaseResp> {
    std::optional<int64_t> travels_id;
    std::optional<int64_t> id;  // the owner
    std::optional<std::vector<IWRespTravelsDetailListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("travels_id", &Self::travels_id),
                                                   field("id", &Self::id),
                                                   field("list", &Self::list),
                                               });
        return list;
    }
};
