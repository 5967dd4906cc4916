#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Date.h"
#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of jv_videos: one clip recorded on this device.
struct IWDBJvVideos : kit::Model<IWDBJvVideos, IWBaseDBModel> {
    std::optional<int64_t> video_id;        // numbered by the table; also names the clip's cover
    std::optional<std::string> video_name;  // file name inside the clip folder
    std::optional<kit::Date> create_time;
    std::optional<double> lat;
    std::optional<double> lng;
    std::optional<int64_t> qn_bucket;
    std::optional<std::string> qn_key;  // absent until the clip has been uploaded

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("video_id", &Self::video_id,
                  kit::PrimaryKey | kit::AutoIncrement | kit::Required),
            field("video_name", &Self::video_name, kit::Required),
            field("create_time", &Self::create_time, kit::Required),
            field("lat", &Self::lat, kit::OptionalColumn),
            field("lng", &Self::lng, kit::OptionalColumn),
            field("qn_bucket", &Self::qn_bucket, kit::OptionalColumn),
            field("qn_key", &Self::qn_key, kit::OptionalColumn),
        };
        return list;
    }
};
