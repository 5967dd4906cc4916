#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Url.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "publishing/IWUIImageWithMoreInfo.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWVideoManagerEngine.h"

// What the travel-note editor asks of the clip store: a clip's cover for its tile, the file its
// preview plays, and the picked photos as they will be sent on. The editor asks it and shows what
// it answers. Main thread only, like the clip store.
class IWLookUpMarkEditEngine {
public:
    // The clip's cover at twice the tile's size, so it stays sharp on the screen; null when the
    // clip has no cover to give.
    std::shared_ptr<const kit::Image> coverForTile(const IWDBJvVideos& clip, kit::Size tile);

    // The clip's file on this device, which plays without an upload; none for a clip without a
    // plain file name in the clip folder.
    std::optional<kit::Url> previewUrl(const IWDBJvVideos& clip) const;

    // Up to `limit` of the photos, in their order, each as a JPEG at the highest quality makes
    // it; a photo that does not survive that is left out.
    static std::vector<std::shared_ptr<const kit::Image>> photosToKeep(const IWPickedPhotos& photos,
                                                                       size_t limit);

private:
    IWVideoManagerEngine clips_;
};
