/*
 * Keeps a photo library in a folder of JPEG files plus a JSON record, and answers fetches, changes
 * and authorisation questions from memory behind one mutex. Every public method locks State's
 * mutex, then most call ensureOpen, which loads the device's folder on first use unless open has
 * already chosen a folder. Fetches copy assets into shared snapshots so callers never hold
 * pointers into the live vectors. Each change rewrites the whole record through save. Adding or
 * deleting a photo also queues a notice that a lazily made serial queue delivers to weakly held
 * observers, outside the lock.
 */
#include "kit/photos/PhotoLibrary.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "kit/base/Files.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Random.h"
#include "kit/base/Settings.h"
#include "kit/image/JpegCodec.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/DispatchQueue.h"

namespace kit {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct SubtypeName {
    AssetCollectionSubtype subtype;
    const char* name;   // in the record
    const char* title;  // as the device names it
};

// The order here is the default smart-album list for a folder without a record. name is what
// record and load write and match, and it also forms the "smart-" identifiers that
// fetchAssetCollections hands out.
const SubtypeName kSmartAlbums[] = {
    {AssetCollectionSubtype::smartAlbumUserLibrary, "user_library", "All Photos"},
    {AssetCollectionSubtype::smartAlbumRecentlyAdded, "recently_added", "Recently Added"},
    {AssetCollectionSubtype::smartAlbumScreenshots, "screenshots", "Screenshots"},
    {AssetCollectionSubtype::smartAlbumFavorites, "favorites", "Favorites"},
};

// An unknown name gives nullopt. authorized() then answers false, and authorizationStatus()
// reports denied.
std::optional<PhotoAuthorizationStatus> statusNamed(const std::string& name) {
    if (name == "notDetermined") return PhotoAuthorizationStatus::notDetermined;
    if (name == "authorized") return PhotoAuthorizationStatus::authorized;
    if (name == "denied") return PhotoAuthorizationStatus::denied;
    if (name == "restricted") return PhotoAuthorizationStatus::restricted;
    return std::nullopt;
}

std::string freshIdentifier(const char* kind) {
    return std::string(kind) + "-" + Random::hex(8);
}

// A file name of the folder itself, never a way out of it.
bool plainName(const std::string& name) {
    // For example "photo.jpg" passes, while "", "..", "sub/photo.jpg" or a name with an embedded
    // NUL fails, so load can join the name to the folder without leaving it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// Holds every piece of the library's state. All fields except the queue pair are guarded by mutex,
// and callers lock it before calling any helper below.
struct PhotoLibrary::State {
    mutable std::mutex mutex;
    // Empty until a folder has loaded; ensureOpen treats empty as "open the device's folder".
    std::optional<fs::path> folder;
    std::vector<Asset> assets;  // in the order they came
    struct Album {
        Collection collection;
        std::vector<std::string> assets;
        std::optional<std::string> parent;
    };
    std::vector<Album> user;  // albums and folders, in the order they were made
    // The smart albums the device shows, in the order fetchAssetCollections lists them.
    std::vector<AssetCollectionSubtype> smart;
    // The answer requestAuthorization got; it counts only while the setting says notDetermined.
    std::optional<PhotoAuthorizationStatus> granted;
    std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers;

    // The notices' queue, made when a notice is first sent after the start or a stop.
    std::mutex queueMutex;
    std::shared_ptr<DispatchQueue> queue;
    // The queue is serial, so observers see notices in the order notify sent them. A new queue is
    // made after stopQueue dropped the old one.
    std::shared_ptr<DispatchQueue> noticeQueue() {
        std::lock_guard lock(queueMutex);
        if (!queue) queue = DispatchQueue::serial("kit.photos.changes");
        return queue;
    }
    void waitForNotices() {
        // The pointer is copied under queueMutex and the wait happens outside it, so a notify
        // running meanwhile can still reach the queue.
        std::shared_ptr<DispatchQueue> current;
        {
            std::lock_guard lock(queueMutex);
            current = queue;
        }
        if (current) current->waitUntilIdle();
    }
    // Every notice sent is delivered, then the queue's thread is joined.
    void stopQueue() {
        std::shared_ptr<DispatchQueue> stopping;
        {
            std::lock_guard lock(queueMutex);
            stopping = std::move(queue);
        }
        // The last reference is dropped outside queueMutex, so the delivery and join do not block
        // noticeQueue or waitForNotices.
        stopping.reset();
    }

    // The device's library until another folder is opened: "device.photoLibrary.folder", or
    // "DevicePhotos" in the home folder.
    void ensureOpen() {
        if (folder) return;
        const fs::path at = Settings::shared()
                                .find("device.photoLibrary.folder")
                                .value_or((Paths::home() / "DevicePhotos").string());
        std::error_code ec;
        // A failure here is ignored; load then finds no record and starts an empty library.
        fs::create_directories(at, ec);
        // When load fails, folder stays empty, so every later call tries again and save writes
        // nothing.
        if (load(at)) folder = at;
    }

    bool authorized() const {
        std::optional<PhotoAuthorizationStatus> s =
            statusNamed(Settings::shared().get("device.photoLibrary.authorization", "authorized"));
        // A stored grant overrides only notDetermined, so changing the setting to denied or
        // authorized takes effect at once.
        if (s == PhotoAuthorizationStatus::notDetermined && granted) s = granted;
        return s == PhotoAuthorizationStatus::authorized;
    }

    const Asset* find(const std::string& id) const {
        // A linear scan returning the first match; the pointer stays valid only until assets
        // changes.
        for (const auto& a : assets)
            if (a.localIdentifier == id) return &a;
        return nullptr;
    }
    Album* album(const std::string& id) {
        for (auto& a : user)
            if (a.collection.localIdentifier == id) return &a;
        return nullptr;
    }

    // Dates are stored as seconds since 1970. The file is stored by name alone, and load joins it
    // back onto the folder.
    json record() const {
        json out = {{"assets", json::array()},
                    {"collections", json::array()},
                    {"smart_albums", json::array()}};
        for (const auto& a : assets) {
            json entry = {{"id", a.localIdentifier},
                          {"file", a.file.filename().string()},
                          {"creation_date", a.creationDate.timeIntervalSince1970()},
                          {"modification_date", a.modificationDate.timeIntervalSince1970()},
                          {"added_date", a.addedDate.timeIntervalSince1970()},
                          {"favorite", a.favorite},
                          {"screenshot", a.screenshot},
                          {"width", a.pixelWidth},
                          {"height", a.pixelHeight}};
            if (a.location)
                entry["location"] = {{"latitude", a.location->latitude},
                                     {"longitude", a.location->longitude}};
            out["assets"].push_back(entry);
        }
        for (const auto& u : user) {
            json entry = {{"id", u.collection.localIdentifier},
                          {"title", u.collection.localizedTitle},
                          {"folder", u.collection.isFolder},
                          {"assets", u.assets}};
            if (u.parent) entry["parent"] = *u.parent;
            out["collections"].push_back(entry);
        }
        // Subtypes missing from kSmartAlbums have no name and are left out of the record.
        for (auto s : smart)
            for (const auto& known : kSmartAlbums)
                if (known.subtype == s) out["smart_albums"].push_back(known.name);
        return out;
    }

    bool save() const {
        if (!folder) return false;
        // The whole library is rewritten on each change, and the atomic write keeps a half-written
        // record from replacing the old one.
        const std::string text = record().dump(2);
        return writeFileAtomically(*folder / kRecordName, text.data(), text.size());
    }

    Result<void> load(const fs::path& at) {
        // Everything is cleared first, so nothing from a previously opened folder survives a load.
        assets.clear();
        user.clear();
        smart.clear();
        auto bytes = readFileBytes(at / kRecordName);
        // A missing or unreadable record means a new library: no photos, no albums, and all four
        // smart albums in table order.
        if (!bytes) {
            for (const auto& known : kSmartAlbums)
                smart.push_back(known.subtype);
            return {};
        }
        try {
            json in = json::parse(bytes->begin(), bytes->end());
            for (const auto& e : in.at("assets")) {
                Asset a;
                a.localIdentifier = e.at("id").get<std::string>();
                const std::string file = e.at("file").get<std::string>();
                if (!plainName(file)) throw std::invalid_argument("a file outside the library");
                a.file = at / file;
                a.creationDate =
                    Date::fromTimeIntervalSince1970(e.at("creation_date").get<double>());
                // Missing dates fall back to the creation date, so an entry with only
                // creation_date 100.0 gets 100.0 for all three dates.
                a.modificationDate = Date::fromTimeIntervalSince1970(
                    e.value("modification_date", e.at("creation_date").get<double>()));
                a.addedDate = Date::fromTimeIntervalSince1970(
                    e.value("added_date", e.at("creation_date").get<double>()));
                if (e.contains("location"))
                    a.location = PhotoLocation{e["location"].at("latitude").get<double>(),
                                               e["location"].at("longitude").get<double>()};
                a.favorite = e.value("favorite", false);
                a.screenshot = e.value("screenshot", false);
                a.pixelWidth = e.value("width", 0);
                a.pixelHeight = e.value("height", 0);
                assets.push_back(std::move(a));
            }
            // collections and smart_albums may be absent; assets must be present, or at() throws
            // and the load fails.
            for (const auto& e : in.value("collections", json::array())) {
                Album u;
                u.collection.localIdentifier = e.at("id").get<std::string>();
                u.collection.localizedTitle = e.value("title", "");
                u.collection.isFolder = e.value("folder", false);
                u.assets = e.value("assets", std::vector<std::string>{});
                if (e.contains("parent")) u.parent = e["parent"].get<std::string>();
                user.push_back(std::move(u));
            }
            // Names that match no kSmartAlbums entry are skipped without error.
            for (const auto& name : in.value("smart_albums", std::vector<std::string>{}))
                for (const auto& known : kSmartAlbums)
                    if (name == known.name) smart.push_back(known.subtype);
        } catch (const std::exception& e) {
            // Any parse or type error, or a rejected file name, empties the library and returns
            // error code 1 in "kit.photos". The caller then leaves folder unset.
            assets.clear();
            user.clear();
            return Error{"kit.photos", 1, std::string("照片库记录无法读取: ") + e.what()};
        }
        return {};
    }

    std::vector<AssetPtr> snapshot(const std::vector<const Asset*>& chosen) const {
        std::vector<AssetPtr> out;
        for (const Asset* a : chosen)
            out.push_back(std::make_shared<const Asset>(*a));
        return out;
    }

    // Callers hold mutex, which guards observers. Expired entries are pruned here, and the copied
    // list travels to the queue so delivery runs without the lock.
    void notify(PhotoLibraryChange change) {
        std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> targets;
        {
            std::erase_if(observers, [](const auto& o) { return o.expired(); });
            targets = observers;
        }
        noticeQueue()->async([targets, change] {
            for (const auto& weak : targets)
                if (auto observer = weak.lock()) observer->photoLibraryDidChange(change);
        });
    }
};

PhotoLibrary::PhotoLibrary() : state_(std::make_shared<State>()) {}

PhotoLibrary& PhotoLibrary::shared() {
    // The library is made once and never destroyed at static destruction; shutdown goes through
    // the registered exit hook instead.
    static PhotoLibrary* library = [] {
        auto* made = new PhotoLibrary();
        registerProcessReset([] { resetForTesting(); });
        registerProcessExit([] { shared().stopForProcessEnd(); });
        return made;
    }();
    return *library;
}

void PhotoLibrary::resetForTesting() {
    auto& s = *shared().state_;
    // Pending notices are awaited before the lock is taken, because an observer that calls back
    // into the library would otherwise block on this mutex.
    s.waitForNotices();
    std::lock_guard lock(s.mutex);
    // With folder unset, the next use reopens the device's folder; files on disk are left as they
    // are.
    s.folder.reset();
    s.assets.clear();
    s.user.clear();
    s.smart.clear();
    s.granted.reset();
    s.observers.clear();
}

Result<void> PhotoLibrary::open(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::lock_guard lock(state_->mutex);
    // folder is cleared before loading, so after a failed load the next use falls back to the
    // device's folder through ensureOpen.
    state_->folder.reset();
    if (auto loaded = state_->load(folder); !loaded) return loaded;
    state_->folder = folder;
    return {};
}

void PhotoLibrary::close() {
    std::lock_guard lock(state_->mutex);
    // The smart list is left as it is; the next use reloads the device's folder through
    // ensureOpen.
    state_->folder.reset();
    state_->assets.clear();
    state_->user.clear();
}

std::optional<fs::path> PhotoLibrary::folder() const {
    std::lock_guard lock(state_->mutex);
    // This may still answer nullopt when loading the device's folder failed.
    state_->ensureOpen();
    return state_->folder;
}

PhotoAuthorizationStatus PhotoLibrary::authorizationStatus() const {
    std::lock_guard lock(state_->mutex);
    auto s = statusNamed(Settings::shared().get("device.photoLibrary.authorization", "authorized"))
                 .value_or(PhotoAuthorizationStatus::denied);
    // The grant is consulted only when the setting says notDetermined, in the same way as
    // State::authorized.
    if (s == PhotoAuthorizationStatus::notDetermined && state_->granted) return *state_->granted;
    return s;
}

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) {
    // This locks and releases mutex on its own, so it must run before the lock below is taken.
    PhotoAuthorizationStatus answer = authorizationStatus();
    if (answer == PhotoAuthorizationStatus::notDetermined) {
        // An unknown grant name counts as denied. The answer is kept until resetForTesting.
        answer = statusNamed(Settings::shared().get("device.photoLibrary.grant", "authorized"))
                     .value_or(PhotoAuthorizationStatus::denied);
        std::lock_guard lock(state_->mutex);
        state_->granted = answer;
    }
    // The handler runs on the main loop even when the status was already determined and nothing
    // was asked.
    dispatchMain([handler = std::move(handler), answer] {
        if (handler) handler(answer);
    });
}

FetchResult<Asset> PhotoLibrary::fetchAssets(bool ascending) const {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return {};
    std::vector<const Asset*> chosen;
    for (const auto& a : state_->assets)
        chosen.push_back(&a);
    // A stable sort keeps photos with equal creation dates in the order they were added.
    std::stable_sort(chosen.begin(), chosen.end(), [ascending](const Asset* x, const Asset* y) {
        return ascending ? x->creationDate < y->creationDate : y->creationDate < x->creationDate;
    });
    return FetchResult<Asset>(state_->snapshot(chosen));
}

FetchResult<Asset> PhotoLibrary::fetchAssetsInCollection(const Collection& collection) const {
    // Folders hold no photos, so they always answer an empty result.
    if (collection.isFolder) return {};
    if (collection.type == AssetCollectionType::smartAlbum) {
        if (collection.subtype == AssetCollectionSubtype::smartAlbumUserLibrary)
            return fetchAssets();
        std::lock_guard lock(state_->mutex);
        state_->ensureOpen();
        if (!state_->authorized()) return {};
        std::vector<const Asset*> chosen;
        // With kRecentlyAddedDays 30 the window is 2,592,000 seconds. A photo added exactly at the
        // boundary is kept, because the test is "not before".
        const Date since = Date::fromTimeIntervalSince1970(clock().now().timeIntervalSince1970() -
                                                           kRecentlyAddedDays * 86400);
        for (const auto& a : state_->assets) {
            // Only favorites, screenshots and recently added select photos; any other smart
            // subtype gives an empty result.
            const bool in =
                (collection.subtype == AssetCollectionSubtype::smartAlbumFavorites && a.favorite) ||
                (collection.subtype == AssetCollectionSubtype::smartAlbumScreenshots &&
                 a.screenshot) ||
                (collection.subtype == AssetCollectionSubtype::smartAlbumRecentlyAdded &&
                 !(a.addedDate < since));
            if (in) chosen.push_back(&a);
        }
        const bool newestAdded =
            collection.subtype == AssetCollectionSubtype::smartAlbumRecentlyAdded;
        std::stable_sort(chosen.begin(), chosen.end(),
                         [newestAdded](const Asset* x, const Asset* y) {
                             // Recently added lists the newest additions first; the other smart
                             // albums list by creation date, oldest first.
                             return newestAdded ? y->addedDate < x->addedDate
                                                : x->creationDate < y->creationDate;
                         });
        return FetchResult<Asset>(state_->snapshot(chosen));
    }
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return {};
    std::vector<const Asset*> chosen;
    for (const auto& u : state_->user) {
        if (u.collection.localIdentifier != collection.localIdentifier) continue;
        // Identifiers with no matching photo are skipped, and the album's own order is kept.
        for (const auto& id : u.assets)
            if (const Asset* a = state_->find(id)) chosen.push_back(a);
    }
    return FetchResult<Asset>(state_->snapshot(chosen));
}

FetchResult<Collection> PhotoLibrary::fetchAssetCollections(AssetCollectionType type,
                                                            AssetCollectionSubtype subtype) const {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return {};
    std::vector<CollectionPtr> out;
    // Any type other than smartAlbum takes the else branch and lists user albums.
    if (type == AssetCollectionType::smartAlbum) {
        for (auto s : state_->smart) {
            if (subtype != AssetCollectionSubtype::any && subtype != s) continue;
            for (const auto& known : kSmartAlbums) {
                if (known.subtype != s) continue;
                Collection c;
                // For example, the favorites entry gets the identifier "smart-favorites" and the
                // title "Favorites".
                c.localIdentifier = std::string("smart-") + known.name;
                c.localizedTitle = known.title;
                c.type = AssetCollectionType::smartAlbum;
                c.subtype = s;
                out.push_back(std::make_shared<const Collection>(c));
            }
        }
    } else {
        // Folders are never listed. Any subtype other than any or albumRegular gives an empty
        // result.
        for (const auto& u : state_->user)
            if (!u.collection.isFolder && (subtype == AssetCollectionSubtype::any ||
                                           subtype == AssetCollectionSubtype::albumRegular))
                out.push_back(std::make_shared<const Collection>(u.collection));
    }
    return FetchResult<Collection>(std::move(out));
}

FetchResult<Collection> PhotoLibrary::fetchTopLevelUserCollections() const {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return {};
    std::vector<CollectionPtr> out;
    for (const auto& u : state_->user)
        if (!u.parent) out.push_back(std::make_shared<const Collection>(u.collection));
    return FetchResult<Collection>(std::move(out));
}

FetchResult<Collection> PhotoLibrary::fetchCollectionsInFolder(const Collection& folder) const {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return {};
    std::vector<CollectionPtr> out;
    for (const auto& u : state_->user)
        if (u.parent == folder.localIdentifier)
            out.push_back(std::make_shared<const Collection>(u.collection));
    return FetchResult<Collection>(std::move(out));
}

AssetPtr PhotoLibrary::assetWithIdentifier(const std::string& identifier) const {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->authorized()) return nullptr;
    const Asset* a = state_->find(identifier);
    // Hands back a copy, or nullptr when the identifier is unknown or access is not authorised.
    return a ? std::make_shared<const Asset>(*a) : nullptr;
}

Result<std::string> PhotoLibrary::addAsset(const std::vector<uint8_t>& jpeg,
                                           const NewAsset& asset) {
    // The bytes are decoded before the lock is taken, both to reject non-JPEG data (code 2) and to
    // read the pixel size without blocking other callers.
    auto image = JpegCodec::decode(jpeg);
    if (!image) return Error{"kit.photos", 2, "不是JPEG图片"};
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    if (!state_->folder) return Error{"kit.photos", 3, "照片库没有打开"};
    Asset a;
    a.localIdentifier = freshIdentifier("asset");
    // The file name comes from the fresh identifier, so it always passes plainName when the record
    // is read back.
    a.file = *state_->folder / (a.localIdentifier + ".jpg");
    // The file is written before the record. When the write fails (code 4), the library is left
    // unchanged.
    if (!writeFileAtomically(a.file, jpeg.data(), jpeg.size()))
        return Error{"kit.photos", 4, "照片无法保存"};
    a.creationDate = asset.creationDate;
    a.modificationDate = asset.modificationDate.value_or(asset.creationDate);
    a.addedDate = clock().now();
    a.location = asset.location;
    a.favorite = asset.favorite;
    a.screenshot = asset.screenshot;
    a.pixelWidth = image->pixelWidth();
    a.pixelHeight = image->pixelHeight();
    if (asset.album)
        if (auto* album = state_->album(*asset.album); album && !album->collection.isFolder)
            album->assets.push_back(a.localIdentifier);
    const std::string id = a.localIdentifier;
    state_->assets.push_back(std::move(a));
    // The save result is not checked; the photo stays in memory and the notice is sent either way.
    state_->save();
    state_->notify({{id}, {}});
    return id;
}

bool PhotoLibrary::deleteAsset(const std::string& identifier) {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    auto it = std::find_if(state_->assets.begin(), state_->assets.end(),
                           [&](const Asset& a) { return a.localIdentifier == identifier; });
    if (it == state_->assets.end()) return false;
    std::error_code ec;
    // Errors removing the file are ignored; the photo still leaves the library.
    fs::remove(it->file, ec);
    state_->assets.erase(it);
    for (auto& u : state_->user)
        std::erase(u.assets, identifier);
    state_->save();
    state_->notify({{}, {identifier}});
    return true;
}

std::string PhotoLibrary::createAlbum(const std::string& title,
                                      const std::optional<std::string>& folder) {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    State::Album u;
    u.collection.localIdentifier = freshIdentifier("album");
    u.collection.localizedTitle = title;
    // The parent is kept only when the identifier names an existing user collection; otherwise the
    // album goes to the top level.
    if (folder && state_->album(*folder)) u.parent = folder;
    state_->user.push_back(u);
    // Albums and folders send no notice to the observers; only photos do.
    state_->save();
    return u.collection.localIdentifier;
}

std::string PhotoLibrary::createFolder(const std::string& title) {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    State::Album u;
    u.collection.localIdentifier = freshIdentifier("folder");
    u.collection.localizedTitle = title;
    u.collection.isFolder = true;
    // Folders are always made at the top level and cannot be nested through this call.
    state_->user.push_back(u);
    state_->save();
    return u.collection.localIdentifier;
}

void PhotoLibrary::setSmartAlbums(std::vector<AssetCollectionSubtype> subtypes) {
    std::lock_guard lock(state_->mutex);
    state_->ensureOpen();
    // The given order becomes the listing order. Subtypes with no name in kSmartAlbums stay in
    // memory but are not written to the record.
    state_->smart = std::move(subtypes);
    state_->save();
}

void PhotoLibrary::registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer) {
    std::lock_guard lock(state_->mutex);
    // Duplicates are not checked, so an observer registered twice gets each notice twice.
    state_->observers.push_back(std::move(observer));
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(state_->mutex);
    // Expired observers are dropped too; the match is by address only.
    std::erase_if(state_->observers, [observer](const auto& weak) {
        auto o = weak.lock();
        return !o || o.get() == observer;
    });
}

void PhotoLibrary::waitForNotices() {
    // Only notices already queued are awaited; later changes may queue more.
    state_->waitForNotices();
}

void PhotoLibrary::stopForProcessEnd() {
    // A change made after this point makes a new queue through noticeQueue.
    state_->stopQueue();
}

}  // namespace kit
