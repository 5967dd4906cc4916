#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Completion.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/PhotoLibrary.h"
#include "publishing/IWUIImageWithMoreInfo.h"

// Everything the photo picker asks of the device's photo library: its albums and their photos,
// the thumbnails of the grid and the list, the picked photos read at the size they are used at,
// and word when the library changes. The picker's screens ask it and show what it answers; each
// screen makes its own. Main thread only.
class IWPhotoPickingEngine : public std::enable_shared_from_this<IWPhotoPickingEngine> {
public:
    static constexpr const char* kErrorDomain = "cn.jorvista.photos";
    enum Code : int64_t { kUnreadable = 1 };

    // The smart albums the picker lists first, found by what they are, in this order.
    enum SmartAlbum : size_t { allPhotos, recentlyAdded, screenshots, favourites, smartCount };

    struct UserAlbum {
        std::string title;
        kit::FetchResult<kit::Asset> assets;
    };

    static std::shared_ptr<IWPhotoPickingEngine> create();
    ~IWPhotoPickingEngine();
    IWPhotoPickingEngine(const IWPhotoPickingEngine&) = delete;
    IWPhotoPickingEngine& operator=(const IWPhotoPickingEngine&) = delete;

    // Every change of the library reaches `handler` on the main loop, while this engine lives.
    void observeChanges(std::function<void()> handler);

    // The smart albums by SmartAlbum; one the device does not have is empty.
    std::array<kit::FetchResult<kit::Asset>, smartCount> smartAlbums() const;
    // The user's own albums at the top, in the order they were made; folders are left out, as
    // they hold albums and no photos of their own.
    std::vector<UserAlbum> userAlbums() const;
    // Every photo, oldest first.
    kit::FetchResult<kit::Asset> allPhotosAlbum() const;
    // The photos of a snapshot that are still in the library, in the snapshot's order.
    kit::FetchResult<kit::Asset> stillInLibrary(const kit::FetchResult<kit::Asset>& photos) const;

    // The photo's final image at its own size, kept in memory for the next ask; a photo that
    // cannot be read fails (kUnreadable, or the library's error).
    void thumbnail(const kit::AssetPtr& asset, kit::ImageContentMode mode,
                   kit::Completion<std::shared_ptr<const kit::Image>> done);

    // The photos fitted into `pixels`, in the order given, each with its dates and place. Fails
    // at the first photo that cannot be read, without waiting for the others.
    void readPhotos(std::vector<kit::AssetPtr> photos, kit::Size pixels,
                    kit::Completion<IWPickedPhotos> done);

private:
    IWPhotoPickingEngine() = default;
    class LibraryRelay;

    kit::CachingImageManager images_;
    std::function<void()> onChange_;
    std::shared_ptr<LibraryRelay> relay_;
};
