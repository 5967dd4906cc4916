/*
 * Answers the travel-note editor's questions from the clip store: covers, local preview files and
 * photos passed through JPEG.
 */
#include "publishing/IWLookUpMarkEditEngine.h"

#include "kit/image/JpegCodec.h"

std::shared_ptr<const kit::Image> IWLookUpMarkEditEngine::coverForTile(const IWDBJvVideos& clip,
                                                                       kit::Size tile) {
    // A clip without a video_id gets null without asking the store.
    if (!clip.video_id) return nullptr;
    // E.g. a 80×70 tile asks for a 160×140 cover.
    return clips_.getVideCover(*clip.video_id, {tile.width * 2, tile.height * 2});
}

std::optional<kit::Url> IWLookUpMarkEditEngine::previewUrl(const IWDBJvVideos& clip) const {
    // Names that isPlainFileName rejects give no URL.
    if (!clip.video_name || !IWVideoManagerEngine::isPlainFileName(*clip.video_name))
        return std::nullopt;
    return kit::Url::fileUrl(
        (IWVideoManagerEngine::getVideoDocument() / *clip.video_name).string());
}

std::vector<std::shared_ptr<const kit::Image>> IWLookUpMarkEditEngine::photosToKeep(
    const IWPickedPhotos& photos, size_t limit) {
    std::vector<std::shared_ptr<const kit::Image>> kept;
    for (const auto& photo : photos) {
        // The limit is checked before encoding, so a limit of 0 returns an empty list.
        if (kept.size() == limit) break;
        auto jpeg = kit::JpegCodec::encode(*photo, 1.0);
        // A photo whose encode or decode fails is skipped and does not count toward the limit.
        auto decoded = jpeg ? kit::JpegCodec::decode(*jpeg) : nullptr;
        if (decoded) kept.push_back(decoded);
    }
    return kept;
}
