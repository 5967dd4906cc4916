/*
 * A picked photo: an image along with its creation and modification dates and an optional
 * location, which are fixed when it is constructed and read only through the accessors.
 */
#pragma once
#include <memory>
#include <optional>

#include "kit/base/Date.h"
#include "kit/image/Image.h"
#include "kit/location/Location.h"

// A picked photo: the image itself, with the photo's dates and where it was taken.
class IWUIImageWithMoreInfo : public kit::Image {
public:
    // The base image is built from the bitmap; the location stays empty when none is given.
    IWUIImageWithMoreInfo(const kit::Image& bitmap, kit::Date creationDate,
                          kit::Date modificationDate, std::optional<kit::Location> location)
        : kit::Image(bitmap),
          creationDate_(creationDate),
          modificationDate_(modificationDate),
          location_(std::move(location)) {}

    kit::Date creationDate() const { return creationDate_; }
    kit::Date modificationDate() const { return modificationDate_; }
    const std::optional<kit::Location>& location() const { return location_; }

private:
    kit::Date creationDate_;
    kit::Date modificationDate_;
    std::optional<kit::Location> location_;
};

using IWPickedPhotos = std::vector<std::shared_ptr<const IWUIImageWithMoreInfo>>;
