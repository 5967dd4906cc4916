#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace jvpeer {

// The files behind the two media hosts, which the peer serves on its own root (GET and HEAD):
//   GET <root>media/public/<key>    the primary host: covers, avatars, music, images
//   GET <root>media/private/<key>?e=<deadline>&token=<access key>:<signature>
//                                   the secondary host: private videos, only through the signed
//                                   addresses that "api/utils/qiniu/get_private_down_url" hands
//                                   out (ObjectStore.h)
// Both honour a single byte range (ByteRange.h): 206 with Content-Range, 416 when the range
// cannot be satisfied, 200 with the whole body without one. (A "Range" header the server library
// cannot read at all is answered 416 by the library itself, before the peer sees the request.)
//
// A key names either a file on disk (read at each request, so the folder may be filled before
// or after, and made on the first request by a maker when it is missing) or bytes held in
// memory. Keys are relative, "/"-separated and never contain "..".
class MediaLibrary {
public:
    enum class Host { Primary, Secondary };

    static constexpr const char* kPrimaryPath = "media/public/";
    static constexpr const char* kSecondaryPath = "media/private/";

    // Writes the file it is given; throws when it cannot.
    using Maker = std::function<void(const std::filesystem::path& file)>;

    // Throws std::invalid_argument for a key that is empty, absolute or climbs out with "..".
    // With a maker, a missing file is made when first asked for (one maker runs at a time).
    void addFile(Host host, const std::string& key, const std::filesystem::path& file,
                 Maker make = nullptr);
    void addData(Host host, const std::string& key, std::vector<uint8_t> bytes);
    bool has(Host host, const std::string& key) const;
    size_t count(Host host) const;

    // The whole body for a key and its content type, or nullopt when the key is unknown or its
    // file can be neither read nor made.
    struct Body {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::string contentType;
        std::string etag;  // a strong validator: changes whenever the body does
        // An HTTP date: a file's modification time; a body held in memory is dated by its
        // version, a second apart, so that each version has a date of its own.
        std::string lastModified;
    };
    std::optional<Body> body(Host host, const std::string& key) const;

    // The content type the hosts send for a key, from its extension.
    static std::string contentTypeFor(const std::string& key);

private:
    struct Entry {
        std::optional<std::filesystem::path> file;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        Maker make;
        uint64_t version = 0;  // of a body held in memory: each addData counts one up
    };
    mutable std::mutex mutex_;
    mutable std::mutex making_;
    std::map<std::pair<Host, std::string>, Entry> entries_;
    uint64_t versions_ = 0;
};

}  // namespace jvpeer
