#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Url.h"
#include "kit/media/AudioDataSource.h"
#include "kit/media/IcyMetadataFilter.h"

// The music's network source: HTTP (and the ICY variant of it) through the kit's pull-style read
// stream, with every byte read from the network also written into the audio cache file
// (IWSTKCache) at its own position, and reads served from that file wherever it already holds
// the bytes. One source at a time writes a given cache file; another for the same address
// reads through without caching. Created on the main thread; used on the audio player's thread.
//
// What the cache keeps: only the audio of a file with a length. Beside each cache file a small
// record keeps the server's validators (ETag, Last-Modified) and the file's length. A partly
// cached file is continued ("bytes=<cached>-" with If-Range) only when the answer confirms the
// same file; until it does, no cached byte is handed out, and otherwise the cache starts over.
// A cache without its record starts over. The body of an answer with status 300 or above is
// never read; a live stream (no length, or an ICY station), an answer typed as text or HTML
// and bytes that do not begin like audio play without being cached.
//
// An answer that announces "icy-metaint" carries a station's metadata blocks between its audio
// bytes (a request header from the caller, "Icy-MetaData: 1", asks for them). The blocks are
// removed as the bytes are read, before the player or the cache file sees them.
class IWSTKHTTPDataSource : public kit::AudioStreamDataSource {
public:
    using UrlCompletion = std::function<void(std::optional<kit::Url>)>;
    using AsyncUrlProvider =
        std::function<void(IWSTKHTTPDataSource& source, bool forSeek, UrlCompletion done)>;
    using UrlProvider = std::function<std::optional<kit::Url>()>;

    // The buffer that looks for the end of an ICY header gives up past this.
    static constexpr size_t kMaxIcyHeader = 8 * 1024;

    static std::shared_ptr<IWSTKHTTPDataSource> initWithURL(const kit::Url& url);
    static std::shared_ptr<IWSTKHTTPDataSource> initWithURLHttpRequestHeaders(
        const kit::Url& url, std::map<std::string, std::string> headers);
    static std::shared_ptr<IWSTKHTTPDataSource> initWithURLProvider(UrlProvider provider);
    static std::shared_ptr<IWSTKHTTPDataSource> initWithAsyncURLProvider(AsyncUrlProvider provider);
    ~IWSTKHTTPDataSource() override;

    static uint32_t audioFileTypeHintFromMimeType(const std::string& mimeType);

    void open() override;
    void openForSeek(bool forSeek);
    int readIntoBuffer(uint8_t* buffer, int size) override;
    int64_t position() const override { return relativePosition_; }
    int64_t length() const override { return fileLength_ < 0 ? 0 : fileLength_; }
    bool supportsSeek() const override { return supportsSeek_; }
    void seekToOffset(int64_t offset) override;
    void reconnect();
    uint32_t audioFileTypeHint() const override { return audioFileTypeHint_; }

    uint32_t httpStatusCode() const { return httpStatusCode_; }
    const std::optional<kit::Url>& url() const { return currentUrl_; }
    const std::map<std::string, std::string>& httpHeaders() const { return httpHeaders_; }
    std::string description() const;
    const std::filesystem::path& tmpCacheFile() const { return tmpCacheFile_; }
    bool isCaching() const { return caching_; }
    int64_t cachedLength() const { return cachedLength_; }

    // The header lines of an ICY answer: fields by name (a later line replaces an earlier) and
    // the status of its "ICY " line, when there is one.
    static std::map<std::string, std::string> parseIceHeader(std::string_view bytes,
                                                             uint32_t* statusCode = nullptr);
    // Whether data may be read: reads the answer's header (HTTP, or ICY from the body).
    bool parseHttpHeader();

    // The cache file's record: the validators and length of the file its bytes come from.
    struct CacheRecord {
        std::string etag;
        std::string lastModified;
        int64_t length = 0;
    };
    static std::optional<CacheRecord> readCacheRecord(const std::filesystem::path& cacheFile);
    static std::filesystem::path cacheRecordFile(const std::filesystem::path& cacheFile);
    // Whether bytes at the start of a file look like audio of a kind the player may meet.
    static bool looksLikeAudio(std::string_view head);

protected:
    void dataAvailable() override;

private:
    explicit IWSTKHTTPDataSource(AsyncUrlProvider provider);
    void openCache(const kit::Url& url);
    void stopCaching();
    void dropCache();  // empties the cache file and forgets its record
    bool cacheComplete() const;
    std::optional<std::string> ifRangeValidator() const;
    bool answerConfirmsCache() const;
    // The steps of reading an answer's header; each returns whether its body may be read now.
    bool readHttpHeader(kit::HttpReadStream& s);  // false while no header has come
    enum class IcyHeaderSearch { waiting, found, absent, failed };
    IcyHeaderSearch searchIcyHeader(kit::HttpReadStream& s);
    bool acceptWholeFile(bool icy);   // 200
    bool acceptPartOfFile(bool icy);  // 206
    bool acceptUnsatisfiableRange();  // 416
    void takeWholeAnswer();
    void writeCache(const uint8_t* bytes, int count);
    int readNetwork(uint8_t* buffer, int size);
    std::optional<std::string> header(const std::string& name, const std::string& lower) const;
    // A header field by its name in any letter case (the validators come in several spellings).
    std::optional<std::string> fieldAnyCase(const std::string& name) const;

    std::optional<kit::Url> currentUrl_;
    AsyncUrlProvider asyncUrlProvider_;
    std::map<std::string, std::string> requestHeaders_;
    std::map<std::string, std::string> httpHeaders_;
    uint32_t httpStatusCode_ = 0;
    int64_t seekStart_ = 0;         // the first byte the current request asked for
    int64_t relativePosition_ = 0;  // the next byte handed to the player, in the file
    int64_t fileLength_ = -1;
    int64_t networkPosition_ = 0;  // the file position of the next byte the answer brings
    uint32_t audioFileTypeHint_ = 0;
    bool supportsSeek_ = false;
    bool httpHeaderNotAvailable_ = false;
    bool iceHeaderSearchComplete_ = false;
    bool iceHeaderAvailable_ = false;
    std::string iceHeaderData_;
    std::string prefixBytes_;
    int32_t prefixBytesRead_ = 0;
    int32_t requestSerialNumber_ = 0;
    std::filesystem::path tmpCacheFile_;
    int fileHandle_ = -1;
    bool caching_ = false;  // this source is the cache file's one writer
    int64_t cachedLength_ = 0;
    std::optional<CacheRecord> record_;
    bool cacheConfirmed_ = false;  // the cached bytes are of the file the server holds
    bool bodyUsable_ = false;      // the current answer's body is the audio
    bool audioChecked_ = false;    // the cache file's first bytes were found to be audio
    // The station's metadata blocks in the current answer's body, when it announced them.
    std::optional<kit::IcyMetadataFilter> metadataFilter_;
};
