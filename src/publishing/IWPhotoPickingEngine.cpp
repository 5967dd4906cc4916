/*
 * Answers the photo picker from the shared photo library. Smart and user albums come back as fetch
 * results, and each image request is turned into a single completion. Library notices are carried
 * to the main loop. Thumbnails go through the engine's own caching manager, while picked photos
 * are read through the default manager with their dates and place attached. An engine must be made
 * by create, because observeChanges hands a weak pointer to itself to the relay it registers.
 */
#include "publishing/IWPhotoPickingEngine.h"

#include "kit/runtime/DispatchQueue.h"

namespace {

// Indexed by SmartAlbum, so this order must match that enum; smartAlbums skips the first entry and
// fetches the whole library for that slot instead.
const kit::AssetCollectionSubtype kSmartKinds[] = {
    kit::AssetCollectionSubtype::smartAlbumUserLibrary,
    kit::AssetCollectionSubtype::smartAlbumRecentlyAdded,
    kit::AssetCollectionSubtype::smartAlbumScreenshots,
    kit::AssetCollectionSubtype::smartAlbumFavorites,
};

// Only a photo that carries a location gets one, stamped with the photo's creation date.
std::optional<kit::Location> locationOf(const kit::Asset& asset) {
    if (!asset.location) return std::nullopt;
    kit::Location location;
    location.coordinate = {asset.location->latitude, asset.location->longitude};
    location.timestamp = asset.creationDate;
    return location;
}

// The library's own error is passed on when it gave one; otherwise the engine's kUnreadable in its
// own domain.
kit::Error unreadable(const kit::ImageRequestInfo& info) {
    if (info.error) return *info.error;
    return {IWPhotoPickingEngine::kErrorDomain, IWPhotoPickingEngine::kUnreadable,
            "the photo cannot be read"};
}

// A completion waiting on the library's queue. The queue may be torn down with the request still
// in it (the app going, a test ending); then no answer comes, on purpose, and the completion goes
// without one.
template <class T>
struct Waiting {
    explicit Waiting(kit::Completion<T> d) : done(std::move(d)) {}
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    // Abandons only a completion still waiting; the callbacks below likewise treat a completion
    // that tests false as already answered.
    ~Waiting() {
        if (done) done.abandon();
    }
    kit::Completion<T> done;
};

}  // namespace

// Carries the library's notices (on its queue) to the main loop, where they reach the engine
// only while it is there.
class IWPhotoPickingEngine::LibraryRelay : public kit::PhotoLibraryChangeObserver {
public:
    explicit LibraryRelay(std::weak_ptr<IWPhotoPickingEngine> engine)
        : engine_(std::move(engine)) {}
    void photoLibraryDidChange(const kit::PhotoLibraryChange&) override {
        // The notice moves to the main loop holding only the weak engine, and is dropped there if
        // the engine is gone or has no handler.
        kit::dispatchMain([engine = engine_] {
            if (auto e = engine.lock(); e && e->onChange_) e->onChange_();
        });
    }

private:
    std::weak_ptr<IWPhotoPickingEngine> engine_;
};

std::shared_ptr<IWPhotoPickingEngine> IWPhotoPickingEngine::create() {
    // The constructor is private, so the pointer is built with new rather than make_shared.
    return std::shared_ptr<IWPhotoPickingEngine>(new IWPhotoPickingEngine());
}

IWPhotoPickingEngine::~IWPhotoPickingEngine() {
    // Unregisters the relay only if observeChanges made one.
    if (relay_) kit::PhotoLibrary::shared().unregisterChangeObserver(relay_.get());
}

void IWPhotoPickingEngine::observeChanges(std::function<void()> handler) {
    onChange_ = std::move(handler);
    // A second call only swaps the handler; the relay is registered with the library once.
    if (relay_) return;
    relay_ = std::make_shared<LibraryRelay>(weak_from_this());
    kit::PhotoLibrary::shared().registerChangeObserver(relay_);
}

std::array<kit::FetchResult<kit::Asset>, IWPhotoPickingEngine::smartCount>
IWPhotoPickingEngine::smartAlbums() const {
    auto& library = kit::PhotoLibrary::shared();
    std::array<kit::FetchResult<kit::Asset>, smartCount> out;
    // All photos are the library itself, whether or not the device lists that album.
    out[allPhotos] = library.fetchAssets();
    for (size_t i = recentlyAdded; i < smartCount; ++i) {
        auto found =
            library.fetchAssetCollections(kit::AssetCollectionType::smartAlbum, kSmartKinds[i]);
        if (!found.empty()) out[i] = library.fetchAssetsInCollection(*found.firstObject());
    }
    return out;
}

std::vector<IWPhotoPickingEngine::UserAlbum> IWPhotoPickingEngine::userAlbums() const {
    auto& library = kit::PhotoLibrary::shared();
    std::vector<UserAlbum> out;
    for (const auto& collection : library.fetchTopLevelUserCollections()) {
        if (collection->isFolder) continue;
        out.push_back({collection->localizedTitle, library.fetchAssetsInCollection(*collection)});
    }
    return out;
}

kit::FetchResult<kit::Asset> IWPhotoPickingEngine::allPhotosAlbum() const {
    return kit::PhotoLibrary::shared().fetchAssets();
}

kit::FetchResult<kit::Asset> IWPhotoPickingEngine::stillInLibrary(
    const kit::FetchResult<kit::Asset>& photos) const {
    // Each photo is looked up again by its local identifier; those the library no longer finds are
    // dropped, and the rest keep their order.
    std::vector<kit::AssetPtr> kept;
    for (const auto& asset : photos)
        if (kit::PhotoLibrary::shared().assetWithIdentifier(asset->localIdentifier))
            kept.push_back(asset);
    return kit::FetchResult<kit::Asset>(std::move(kept));
}

void IWPhotoPickingEngine::thumbnail(const kit::AssetPtr& asset, kit::ImageContentMode mode,
                                     kit::Completion<std::shared_ptr<const kit::Image>> done) {
    // The manager's handler is called once more after a quick stand-in; the completion answers
    // the final image alone.
    auto waiting = std::make_shared<Waiting<std::shared_ptr<const kit::Image>>>(std::move(done));
    images_.requestImage(
        asset, {0, 0}, mode, std::nullopt,
        [waiting](std::shared_ptr<const kit::Image> image, const kit::ImageRequestInfo& info) {
            if (info.degraded || !waiting->done) return;
            // A missing final image fails the completion through unreadable.
            if (image)
                waiting->done(std::move(image));
            else
                waiting->done(unreadable(info));
        });
}

void IWPhotoPickingEngine::readPhotos(std::vector<kit::AssetPtr> photos, kit::Size pixels,
                                      kit::Completion<IWPickedPhotos> done) {
    // An empty pick answers at once with an empty list, since no request would ever finish it.
    if (photos.empty()) {
        done(IWPickedPhotos{});
        return;
    }
    struct Reading : Waiting<IWPickedPhotos> {
        using Waiting::Waiting;
        IWPickedPhotos picked;
        size_t count = 0;
    };
    auto reading = std::make_shared<Reading>(std::move(done));
    // One empty slot per photo, filled by index, so the result keeps the given order whatever
    // order the answers arrive in.
    reading->picked.assign(photos.size(), nullptr);
    for (size_t i = 0; i < photos.size(); ++i) {
        const auto asset = photos[i];
        kit::ImageManager::defaultManager().requestImage(
            asset, pixels, kit::ImageContentMode::aspectFit, std::nullopt,
            [reading, asset, i](std::shared_ptr<const kit::Image> image,
                                const kit::ImageRequestInfo& info) {
                // Answered already (a photo failed), or the quick stand-in, which is not what
                // the user picked.
                if (!reading->done || info.degraded || reading->picked[i]) return;
                if (!image) {
                    // The first unreadable photo fails the whole read; later answers find the
                    // completion spent and return.
                    reading->done(unreadable(info));
                    return;
                }
                reading->picked[i] = std::make_shared<const IWUIImageWithMoreInfo>(
                    *image, asset->creationDate, asset->modificationDate, locationOf(*asset));
                // Done once every slot is filled. For example, with three photos answered in the
                // order 2, 0, 1, count reaches 3 on photo 1 and the list goes out as 0, 1, 2.
                if (++reading->count == reading->picked.size())
                    reading->done(std::move(reading->picked));
            });
    }
}
