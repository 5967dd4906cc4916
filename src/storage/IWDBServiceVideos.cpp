/*
 * Stores recorded clips in jv_videos, passing each call through db() to the database layer.
 */
#include "storage/IWDBService.h"

int64_t IWDBService::insertVideo(const IWDBJvVideos& video) {
    return db()->insertModelWithAutoId(video);
}

std::optional<IWDBJvVideos> IWDBService::getVideo(int64_t videoId) {
    return db()->getOnePrimaryKey<IWDBJvVideos>(videoId);
}

bool IWDBService::updateVideo(const IWDBJvVideos& video, int64_t videoId) {
    return db()->updateModelByPrimaryKey(video, videoId);
}

std::optional<IWDBJvVideos> IWDBService::getLastVideo() {
    // Clips with equal create_time are ordered by video_id, so the one with the highest id wins
    // the tie.
    return db()->getOneSql<IWDBJvVideos>(
        {"SELECT * FROM jv_videos ORDER BY create_time DESC, video_id DESC LIMIT 1", {}});
}

std::vector<IWDBJvVideos> IWDBService::getAllVideosByCreateTimeDesc() {
    // Uses the same order as getLastVideo, with no row limit.
    return db()->getAllWheres<IWDBJvVideos>(
        nullptr, IWDBRange::all(), IWDBSort{{"create_time", "DESC"}, {"video_id", "DESC"}});
}
