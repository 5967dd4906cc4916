#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Date.h"
#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of jv_videos: one clip recorded on this device.
struct IWDBJvVideos : kit::Model<IWDBJvVideos, IWBaseDBModel> {
    // clang-format off
    KIT_FIELDS(
        // numbered by the table; also names the clip's cover
        (video_id, int64_t, kit::PrimaryKey | kit::AutoIncrement | kit::Required),
        (video_name, std::string, kit::Required),  // file name inside the clip folder
        (create_time, kit::Date, kit::Required),
        (lat, double, kit::OptionalColumn),
        (lng, double, kit::OptionalColumn),
        (qn_bucket, int64_t, kit::OptionalColumn),
        (qn_key, std::string, kit::OptionalColumn))  // absent until the clip has been uploaded
    // clang-format on
};
