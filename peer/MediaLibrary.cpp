/*
 * Maps each key of the two media hosts to either a file on disk, optionally with a maker, or bytes
 * held in memory, and turns a lookup into a Body with content type, ETag and Last-Modified.
 * Entries sit in one map under mutex_. body copies an entry under that lock and does the slow work
 * of making and reading after releasing it. Makers run one at a time under making_. A file is read
 * anew on every body call, so a changed file is served changed.
 */
#include "peer/MediaLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace jvpeer {
namespace {

// Rejects a key that is empty, starts with "/", contains a NUL, or has ".." as a whole segment:
// alone, at the start, in the middle or at the end. A name such as "a..b" passes, since only a
// whole segment climbs.
void checkKey(const std::string& key) {
    bool climbs = key == ".." || key.rfind("../", 0) == 0 ||
                  key.find("/../") != std::string::npos ||
                  (key.size() >= 3 && key.compare(key.size() - 3, 3, "/..") == 0);
    if (key.empty() || key.front() == '/' || climbs || key.find('\0') != std::string::npos)
        throw std::invalid_argument("media: \"" + key + "\" is not a relative key");
}

// 2026-01-01 00:00:00 UTC: the date of the first version of a body held in memory.
constexpr std::time_t kFirstVersionDate = 1767225600;

// Formats an HTTP date in UTC; gmtime_r writes into the local tm rather than shared static
// storage, so concurrent calls do not clash.
std::string httpDate(std::time_t at) {
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

}  // namespace

void MediaLibrary::addFile(Host host, const std::string& key, const std::filesystem::path& file,
                           Maker make) {
    checkKey(key);
    std::lock_guard lock(mutex_);
    // Adding a key again replaces its entry; a file entry keeps version 0.
    entries_[{host, key}] = Entry{file, nullptr, std::move(make)};
}

void MediaLibrary::addData(Host host, const std::string& key, std::vector<uint8_t> bytes) {
    checkKey(key);
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::lock_guard lock(mutex_);
    // Each addData takes the next version under the lock, so replacing a key's bytes gives it a
    // new ETag and a Last-Modified one second later.
    entries_[{host, key}] = Entry{std::nullopt, std::move(shared), nullptr, ++versions_};
}

bool MediaLibrary::has(Host host, const std::string& key) const {
    std::lock_guard lock(mutex_);
    return entries_.count({host, key}) > 0;
}

size_t MediaLibrary::count(Host host) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [&](const auto& e) { return e.first.first == host; }));
}

std::optional<MediaLibrary::Body> MediaLibrary::body(Host host, const std::string& key) const {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find({host, key});
        if (it == entries_.end()) return std::nullopt;
        // The copy lets the lock go before any file work; an addData that replaces the entry
        // meanwhile does not change this answer.
        entry = it->second;
    }
    // Existence is checked under making_, so two requests for a missing file run the maker once
    // and the second finds the file. An error from exists counts as missing, and a maker that
    // throws makes the key answer nullopt.
    if (entry.file && entry.make) {
        std::lock_guard making(making_);
        std::error_code error;
        if (!std::filesystem::exists(*entry.file, error)) {
            try {
                entry.make(*entry.file);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    if (entry.file) {
        // The whole file goes into a fresh buffer; a file that cannot be opened or read answers
        // nullopt, like an unknown key.
        std::ifstream in(*entry.file, std::ios::binary);
        if (!in) return std::nullopt;
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        entry.bytes = std::move(bytes);
    }
    char etag[64];
    // A memory body is dated one second per version past the base date; a file replaces this with
    // its own time below.
    std::time_t modifiedAt = kFirstVersionDate + static_cast<std::time_t>(entry.version);
    if (entry.file) {
        // As file servers do: the file's modification time and size.
        std::error_code error;
        auto modified = std::filesystem::last_write_time(*entry.file, error);
        // The ETag joins the write time in file-clock ticks and the size, both in hex, so a change
        // to either gives a new tag.
        std::snprintf(etag, sizeof etag, "\"%llx-%zx\"",
                      static_cast<unsigned long long>(modified.time_since_epoch().count()),
                      entry.bytes->size());
        modifiedAt = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                std::chrono::file_clock::to_sys(modified)));
    } else {
        // The version and size in hex, with the quotes of an HTTP ETag: version 3 of 255 bytes
        // gives "v3-ff" in quotes.
        std::snprintf(etag, sizeof etag, "\"v%llu-%zx\"",
                      static_cast<unsigned long long>(entry.version), entry.bytes->size());
    }
    return Body{entry.bytes, contentTypeFor(key), etag, httpDate(modifiedAt)};
}

// The extension after the last dot is lowercased before lookup, so "covers/A.JPG" gives
// image/jpeg.
std::string MediaLibrary::contentTypeFor(const std::string& key) {
    static const std::map<std::string, std::string> kTypes = {
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},
        {".mp4", "video/mp4"},  {".m4a", "audio/mp4"},   {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"}};
    size_t dot = key.rfind('.');
    size_t slash = key.rfind('/');
    // A dot before the last slash belongs to a folder: "v1.2/cover" has no extension and gets
    // application/octet-stream, as does any unlisted extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "application/octet-stream";
    std::string ext = key.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace jvpeer
