#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/photos/PhotoAsset.h"

namespace kit {

enum class PhotoAuthorizationStatus { notDetermined, restricted, denied, authorized };

// What changed: the identifiers of the photos that came and went.
struct PhotoLibraryChange {
    std::vector<std::string> insertedIdentifiers;
    std::vector<std::string> removedIdentifiers;
};

class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    // On the library's own queue, never on the main loop: an observer moves to the main loop
    // itself before it touches anything of the screens.
    virtual void photoLibraryDidChange(const PhotoLibraryChange& change) = 0;
};

// The device's photo library over a folder: JPEG files and the library's record of them
// ("Library.json": each photo's file, creation, modification and added dates, place, favourite
// and screenshot marks; the user's albums and folders of albums; which smart albums the device
// has). Photos, albums and folders carry identifiers; fetches answer snapshots in a stated order.
// Adding or deleting a photo writes the record and tells every registered observer on the
// library's queue ("kit.photos.changes").
//
// Authorisation: "device.photoLibrary.authorization" ("notDetermined", "authorized", "denied",
// "restricted"; default "authorized"); a request while not determined answers with
// "device.photoLibrary.grant" (default "authorized") and keeps it for the process. Fetches answer
// nothing unless authorised. Thread-safe.
class PhotoLibrary {
public:
    static constexpr const char* kRecordName = "Library.json";
    static constexpr double kRecentlyAddedDays = 30;

    static PhotoLibrary& shared();
    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    // Opens the library in a folder (made when missing, with an empty record and every smart
    // album). Until a folder is opened the library opens the device's own on first use
    // ("device.photoLibrary.folder", or "DevicePhotos" in the app home). Fails when the record
    // cannot be read.
    Result<void> open(const std::filesystem::path& folder);
    void close();  // until the next use opens the device's folder again
    std::optional<std::filesystem::path> folder() const;

    PhotoAuthorizationStatus authorizationStatus() const;
    // The answer reaches the handler on the main loop.
    void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler);

    // Fetches. Every photo, by creation date (ascending, or descending).
    FetchResult<Asset> fetchAssets(bool ascending = true) const;
    // The photos of an album or smart album; regular albums keep the order photos were put in.
    FetchResult<Asset> fetchAssetsInCollection(const Collection& collection) const;
    // The collections of a type; `any` lists all of that type.
    FetchResult<Collection> fetchAssetCollections(
        AssetCollectionType type,
        AssetCollectionSubtype subtype = AssetCollectionSubtype::any) const;
    // The user's albums and folders at the top, in the order they were made.
    FetchResult<Collection> fetchTopLevelUserCollections() const;
    FetchResult<Collection> fetchCollectionsInFolder(const Collection& folder) const;
    AssetPtr assetWithIdentifier(const std::string& identifier) const;

    // Changes, each followed by a notice to the observers.
    struct NewAsset {
        Date creationDate = {};
        std::optional<Date> modificationDate = {};  // the creation date when absent
        std::optional<PhotoLocation> location = {};
        bool favorite = false;
        bool screenshot = false;
        std::optional<std::string> album = {};  // an album's identifier to put it in
    };
    // The new photo's identifier; fails when the bytes are not a JPEG or cannot be kept.
    Result<std::string> addAsset(const std::vector<uint8_t>& jpeg, const NewAsset& asset);
    bool deleteAsset(const std::string& identifier);
    // A new album (in a folder when given) or folder; its identifier.
    std::string createAlbum(const std::string& title,
                            const std::optional<std::string>& folder = std::nullopt);
    std::string createFolder(const std::string& title);
    // Which smart albums the device has (all of them by default).
    void setSmartAlbums(std::vector<AssetCollectionSubtype> subtypes);

    // Observers are held weakly; one that has gone is forgotten.
    void registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer);
    void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);
    // For tests: returns once every notice already sent has been delivered.
    void waitForNotices();
    // The program's orderly end (kit::endProcessServices): every notice already sent is
    // delivered, then the library's queue thread is joined. A later change starts a new one.
    void stopForProcessEnd();

    // Empties the process's library (not the folder) and its authorisation answer.
    static void resetForTesting();

    struct State;

private:
    PhotoLibrary();
    std::shared_ptr<State> state_;
};

}  // namespace kit
