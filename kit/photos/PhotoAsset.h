#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"

namespace kit {

// Where a photo was taken, in degrees.
struct PhotoLocation {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const PhotoLocation&) const = default;
};

// One photo of the library: a JPEG file with the dates and the place the library records for it.
struct Asset {
    std::string localIdentifier;
    std::filesystem::path file;
    Date creationDate;
    Date modificationDate;
    Date addedDate;  // when it came into the library
    std::optional<PhotoLocation> location;
    bool favorite = false;
    bool screenshot = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

enum class AssetCollectionType { album, smartAlbum };
// The smart albums go by what they are, never by their place in a list.
enum class AssetCollectionSubtype {
    albumRegular,
    smartAlbumUserLibrary,    // every photo
    smartAlbumRecentlyAdded,  // added in the last 30 days, newest first
    smartAlbumScreenshots,
    smartAlbumFavorites,
    any,
};

// An album, or a folder of albums and folders (isFolder()).
struct Collection {
    std::string localIdentifier;
    std::string localizedTitle;
    bool isFolder = false;
    AssetCollectionType type = AssetCollectionType::album;
    AssetCollectionSubtype subtype = AssetCollectionSubtype::albumRegular;
};

// A fetch's answer: a snapshot of the library taken when it was asked, in the fetch's order.
template <class T>
class FetchResult {
public:
    FetchResult() = default;
    explicit FetchResult(std::vector<std::shared_ptr<const T>> items) : items_(std::move(items)) {}

    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::shared_ptr<const T>& objectAtIndex(size_t index) const { return items_.at(index); }
    std::shared_ptr<const T> firstObject() const {
        return items_.empty() ? nullptr : items_.front();
    }
    std::shared_ptr<const T> lastObject() const { return items_.empty() ? nullptr : items_.back(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::shared_ptr<const T>> items_;
};

using AssetPtr = std::shared_ptr<const Asset>;
using CollectionPtr = std::shared_ptr<const Collection>;

}  // namespace kit
