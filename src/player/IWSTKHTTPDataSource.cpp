#include "player/IWSTKHTTPDataSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "storage/IWSTKCache.h"

namespace {

// Which cache files have a writer: a second source for the same address must not interleave
// its writes with the first one's.
std::mutex& writersMutex() {
    static std::mutex m;
    return m;
}
std::set<std::string>& writers() {
    static std::set<std::string> s;
    return s;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string loweredField(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Header values never hold line breaks on the wire; the record keeps one value per line.
std::string oneLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

}  // namespace

uint32_t IWSTKHTTPDataSource::audioFileTypeHintFromMimeType(const std::string& mimeType) {
    static const std::map<std::string, uint32_t> table = [] {
        std::map<std::string, uint32_t> t;
        for (auto m : {"audio/mp3", "audio/mpg", "audio/mpeg"})
            t[m] = kit::fourCharCode("MPG3");
        for (auto m : {"audio/wav", "audio/x-wav", "audio/vnd.wav"})
            t[m] = kit::fourCharCode("WAVE");
        t["audio/aifc"] = kit::fourCharCode("AIFC");
        t["audio/aiff"] = kit::fourCharCode("AIFF");
        for (auto m : {"audio/x-m4a", "audio/m4a"})
            t[m] = kit::fourCharCode("m4af");
        for (auto m : {"audio/x-mp4", "audio/mp4", "video/mp4"})
            t[m] = kit::fourCharCode("mp4f");
        for (auto m : {"audio/aacp", "audio/aac"})
            t[m] = kit::fourCharCode("adts");
        for (auto m : {"audio/caf", "audio/x-caf"})
            t[m] = kit::fourCharCode("caff");
        t["audio/ac3"] = kit::fourCharCode("ac-3");
        for (auto m : {"audio/3gp", "video/3gp", "audio/3gpp", "video/3gpp"})
            t[m] = kit::fourCharCode("3gpp");
        for (auto m : {"audio/3gp2", "video/3gp2"})
            t[m] = kit::fourCharCode("3gp2");
        return t;
    }();
    auto it = table.find(mimeType);
    return it == table.end() ? 0 : it->second;
}

std::filesystem::path IWSTKHTTPDataSource::cacheRecordFile(const std::filesystem::path& cacheFile) {
    auto file = cacheFile;
    file += ".validators";
    return file;
}

std::optional<IWSTKHTTPDataSource::CacheRecord> IWSTKHTTPDataSource::readCacheRecord(
    const std::filesystem::path& cacheFile) {
    std::ifstream in(cacheRecordFile(cacheFile));
    std::string etag, lastModified, length;
    if (!in || !std::getline(in, etag) || !std::getline(in, lastModified) ||
        !std::getline(in, length))
        return std::nullopt;
    char* end = nullptr;
    long long total = std::strtoll(length.c_str(), &end, 10);
    if (length.empty() || !end || *end != '\0' || total <= 0) return std::nullopt;
    return CacheRecord{etag, lastModified, total};
}

namespace {

void writeCacheRecord(const std::filesystem::path& cacheFile,
                      const IWSTKHTTPDataSource::CacheRecord& record) {
    auto file = IWSTKHTTPDataSource::cacheRecordFile(cacheFile);
    auto part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << oneLine(record.etag) << '\n'
            << oneLine(record.lastModified) << '\n'
            << record.length << '\n';
        if (!out) return;
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
}

}  // namespace

bool IWSTKHTTPDataSource::looksLikeAudio(std::string_view head) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    if (head.size() < 4) return false;
    for (std::string_view magic : {"RIFF", "ID3", "OggS", "fLaC", "FORM", "caff", "#!AMR"})
        if (startsWith(head, magic)) return true;
    if (at(0) == 0xFF && (at(1) & 0xE0) == 0xE0) return true;  // an MPEG audio or ADTS frame
    if (at(0) == 0x0B && at(1) == 0x77) return true;           // an AC-3 frame
    return head.size() >= 8 && head.substr(4, 4) == "ftyp";    // MPEG-4 audio
}

std::shared_ptr<IWSTKHTTPDataSource> IWSTKHTTPDataSource::initWithURL(const kit::Url& url) {
    return initWithURLProvider([url] { return std::optional<kit::Url>(url); });
}

std::shared_ptr<IWSTKHTTPDataSource> IWSTKHTTPDataSource::initWithURLHttpRequestHeaders(
    const kit::Url& url, std::map<std::string, std::string> headers) {
    auto source = initWithURL(url);
    source->requestHeaders_ = std::move(headers);
    return source;
}

std::shared_ptr<IWSTKHTTPDataSource> IWSTKHTTPDataSource::initWithURLProvider(
    UrlProvider provider) {
    return initWithAsyncURLProvider(
        [provider](IWSTKHTTPDataSource&, bool, UrlCompletion done) { done(provider()); });
}

std::shared_ptr<IWSTKHTTPDataSource> IWSTKHTTPDataSource::initWithAsyncURLProvider(
    AsyncUrlProvider provider) {
    auto source = std::shared_ptr<IWSTKHTTPDataSource>(new IWSTKHTTPDataSource(provider));
    // The address is known at once for the cache file; no request goes out yet.
    provider(*source, false, [raw = source.get()](std::optional<kit::Url> url) {
        if (url) raw->openCache(*url);
    });
    return source;
}

IWSTKHTTPDataSource::IWSTKHTTPDataSource(AsyncUrlProvider provider)
    : asyncUrlProvider_(std::move(provider)) {}

IWSTKHTTPDataSource::~IWSTKHTTPDataSource() {
    close();
    if (fileHandle_ >= 0) ::close(fileHandle_);
    if (caching_) {
        std::lock_guard lock(writersMutex());
        writers().erase(tmpCacheFile_.string());
    }
}

void IWSTKHTTPDataSource::openCache(const kit::Url& url) {
    tmpCacheFile_ = IWSTKCache::getCacheFile(url);
    {
        std::lock_guard lock(writersMutex());
        caching_ = writers().insert(tmpCacheFile_.string()).second;
    }
    if (!caching_) return;  // another source writes this file: read through
    fileHandle_ = ::open(tmpCacheFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat info {};
    if (fileHandle_ < 0 || ::fstat(fileHandle_, &info) != 0) {
        stopCaching();
        return;
    }
    cachedLength_ = info.st_size;
    record_ = readCacheRecord(tmpCacheFile_);
    // Bytes whose file is not known, or more bytes than their file has, cannot be continued.
    if (cachedLength_ > 0 && (!record_ || cachedLength_ > record_->length)) dropCache();
    audioChecked_ = cachedLength_ >= 4;
    cacheConfirmed_ = cacheComplete();
    if (cacheComplete()) fileLength_ = record_->length;
}

void IWSTKHTTPDataSource::dropCache() {
    if (!caching_) return;
    if (fileHandle_ >= 0 && ::ftruncate(fileHandle_, 0) != 0) {
    }
    cachedLength_ = 0;
    record_.reset();
    cacheConfirmed_ = false;
    audioChecked_ = false;
    std::error_code ec;
    std::filesystem::remove(cacheRecordFile(tmpCacheFile_), ec);
}

bool IWSTKHTTPDataSource::cacheComplete() const {
    return caching_ && record_ && record_->length > 0 && cachedLength_ == record_->length;
}

std::optional<std::string> IWSTKHTTPDataSource::ifRangeValidator() const {
    if (!record_) return std::nullopt;
    // If-Range takes a strong entity tag or a date; a weak tag cannot confirm a byte range.
    if (!record_->etag.empty() && !startsWith(record_->etag, "W/")) return record_->etag;
    if (!record_->lastModified.empty()) return record_->lastModified;
    return std::nullopt;
}

bool IWSTKHTTPDataSource::answerConfirmsCache() const {
    if (!record_) return false;
    auto etag = fieldAnyCase("ETag");
    auto modified = fieldAnyCase("Last-Modified");
    if (!etag && !modified) return false;  // nothing in the answer names the file
    if (etag && *etag != record_->etag) return false;
    if (modified && !record_->lastModified.empty() && *modified != record_->lastModified)
        return false;
    auto range = header("Content-Range", "content-range");
    if (!range) return false;
    auto slash = range->rfind('/');
    if (slash == std::string::npos) return false;
    return std::strtoll(range->c_str() + slash + 1, nullptr, 10) == record_->length;
}

void IWSTKHTTPDataSource::writeCache(const uint8_t* bytes, int count) {
    if (!caching_ || count <= 0) return;
    if (relativePosition_ != cachedLength_) {
        stopCaching();  // a write elsewhere would leave a hole in the file
        return;
    }
    ssize_t written = ::pwrite(fileHandle_, bytes, static_cast<size_t>(count), cachedLength_);
    if (written != count) {
        stopCaching();  // the file keeps its last good length; the bytes still play
        return;
    }
    cachedLength_ += count;
    if (!audioChecked_ && cachedLength_ >= 4) {
        audioChecked_ = true;
        char head[12];
        ssize_t n = ::pread(fileHandle_, head, sizeof head, 0);
        if (n < 4 || !looksLikeAudio(std::string_view(head, static_cast<size_t>(n)))) {
            dropCache();
            stopCaching();
        }
    }
}

void IWSTKHTTPDataSource::stopCaching() {
    if (fileHandle_ >= 0) {
        // Whatever a failed write left beyond the last good byte goes.
        if (::ftruncate(fileHandle_, cachedLength_) != 0) {
        }
        ::close(fileHandle_);
    }
    fileHandle_ = -1;
    if (caching_) {
        std::lock_guard lock(writersMutex());
        writers().erase(tmpCacheFile_.string());
    }
    caching_ = false;
}

void IWSTKHTTPDataSource::open() {
    // A cached file is asked for from its end, so the bytes that arrive belong there; a partial
    // one only when a validator can make sure they are of the same file.
    if (caching_ && cachedLength_ > 0 && seekStart_ == 0) {
        if (cacheComplete() || ifRangeValidator())
            seekStart_ = cachedLength_;
        else
            dropCache();
    }
    openForSeek(false);
}

void IWSTKHTTPDataSource::openForSeek(bool forSeek) {
    int32_t serial = ++requestSerialNumber_;
    asyncUrlProvider_(*this, forSeek, [this, serial](std::optional<kit::Url> url) {
        if (serial != requestSerialNumber_ || !url) return;
        currentUrl_ = *url;
        std::vector<std::pair<std::string, std::string>> headers;
        bool continuesCache = caching_ && cachedLength_ > 0 && seekStart_ == cachedLength_;
        if (seekStart_ >= 1 && (supportsSeek_ || continuesCache)) {
            char range[48];
            std::snprintf(range, sizeof range, "bytes=%" PRId64 "-", seekStart_);
            headers.emplace_back("Range", range);
            if (continuesCache) {
                if (auto validator = ifRangeValidator())
                    headers.emplace_back("If-Range", *validator);
            }
        } else {
            seekStart_ = 0;
        }
        for (const auto& [name, value] : requestHeaders_)
            headers.emplace_back(name, value);
        headers.emplace_back("Accept", "*/*");
        headers.emplace_back("Ice-MetaData", "0");
        httpStatusCode_ = 0;
        bodyUsable_ = false;
        metadataFilter_.reset();
        httpHeaderNotAvailable_ = false;
        iceHeaderSearchComplete_ = false;
        iceHeaderAvailable_ = false;
        iceHeaderData_.clear();
        networkPosition_ = seekStart_;
        openStream(currentUrl_->absoluteString(), std::move(headers));
    });
}

std::optional<std::string> IWSTKHTTPDataSource::header(const std::string& name,
                                                       const std::string& lower) const {
    if (auto it = httpHeaders_.find(name); it != httpHeaders_.end()) return it->second;
    if (auto it = httpHeaders_.find(lower); it != httpHeaders_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> IWSTKHTTPDataSource::fieldAnyCase(const std::string& name) const {
    const std::string wanted = loweredField(name);
    for (const auto& [field, value] : httpHeaders_)
        if (loweredField(field) == wanted) return value;
    return std::nullopt;
}

std::map<std::string, std::string> IWSTKHTTPDataSource::parseIceHeader(std::string_view bytes,
                                                                       uint32_t* statusCode) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (startsWith(line, "ICY ")) {
            auto rest = line.substr(4);
            if (statusCode)
                *statusCode =
                    static_cast<uint32_t>(std::strtoul(std::string(rest).c_str(), nullptr, 10));
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            fields[std::string(line.substr(0, colon))] = std::string(line.substr(colon + 1));
        }
    }
    return fields;
}

bool IWSTKHTTPDataSource::parseHttpHeader() {
    auto* s = stream();
    if (!s) return false;
    if (!httpHeaderNotAvailable_ && !readHttpHeader(*s)) return false;
    if (httpHeaderNotAvailable_) {
        if (iceHeaderSearchComplete_ && !iceHeaderAvailable_) return true;
        if (!iceHeaderSearchComplete_) {
            switch (searchIcyHeader(*s)) {
                case IcyHeaderSearch::waiting:
                case IcyHeaderSearch::failed:
                    return false;
                case IcyHeaderSearch::absent:
                    return true;
                case IcyHeaderSearch::found:
                    break;
            }
        }
        uint32_t status = 0;
        httpHeaders_ = parseIceHeader(iceHeaderData_, &status);
        httpStatusCode_ = status;
        iceHeaderData_.clear();
        iceHeaderData_.shrink_to_fit();
    }
    if (httpHeaders_.count("Accept-Ranges") || httpHeaders_.count("accept-ranges"))
        supportsSeek_ = true;
    // Whatever the request said, the answer's own word decides what its body holds. Once
    // counting has begun it must not start again in the middle of the body.
    if (auto interval =
            kit::IcyMetadataFilter::intervalFrom(fieldAnyCase("icy-metaint").value_or(""));
        interval && !metadataFilter_)
        metadataFilter_.emplace(*interval);
    const bool icy = httpHeaderNotAvailable_ ||
                     std::any_of(httpHeaders_.begin(), httpHeaders_.end(), [](const auto& field) {
                         return loweredField(field.first).starts_with("icy-");
                     });
    if (httpStatusCode_ == 200) return acceptWholeFile(icy);
    if (httpStatusCode_ == 206) return acceptPartOfFile(icy);
    if (httpStatusCode_ == 416) return acceptUnsatisfiableRange();
    if (httpStatusCode_ < 300) {
        bodyUsable_ = true;
        return true;
    }
    // An error's body never reaches the cache or the player.
    close();
    setErrorState(true);
    signalErrorOccured();
    return false;
}

bool IWSTKHTTPDataSource::readHttpHeader(kit::HttpReadStream& s) {
    if (auto answer = s.responseHeader()) {
        httpHeaders_.clear();
        for (const auto& [name, value] : answer->fields)
            httpHeaders_[name] = value;
        if (httpHeaders_.empty()) {
            httpHeaderNotAvailable_ = true;
        } else {
            httpStatusCode_ = static_cast<uint32_t>(answer->statusCode);
        }
        return true;
    }
    if (s.hasBytesAvailable()) {
        // Body bytes before any HTTP header: an ICY server, whose header is in the body.
        httpHeaderNotAvailable_ = true;
        return true;
    }
    return false;
}

IWSTKHTTPDataSource::IcyHeaderSearch IWSTKHTTPDataSource::searchIcyHeader(kit::HttpReadStream& s) {
    uint8_t byte = 0;
    for (;;) {
        if (!s.hasBytesAvailable()) return IcyHeaderSearch::waiting;
        if (readFromStream(&byte, 1) != 1) return IcyHeaderSearch::waiting;
        networkPosition_ += 1;
        iceHeaderData_.push_back(static_cast<char>(byte));
        if ((iceHeaderData_.size() >= 2 && endsWith(iceHeaderData_, "\n\n")) ||
            (iceHeaderData_.size() >= 4 && endsWith(iceHeaderData_, "\r\n\r\n"))) {
            iceHeaderSearchComplete_ = true;
            iceHeaderAvailable_ = true;
            // The audio file starts after the header.
            networkPosition_ = seekStart_;
            return IcyHeaderSearch::found;
        }
        if (iceHeaderData_.size() >= 4 && !startsWith(iceHeaderData_, "ICY ") &&
            !startsWith(iceHeaderData_, "HTTP")) {
            iceHeaderSearchComplete_ = true;
            iceHeaderAvailable_ = false;
            prefixBytes_ = std::move(iceHeaderData_);
            iceHeaderData_.clear();
            prefixBytesRead_ = 0;
            // Handed over before anything else; they are the file's first bytes.
            networkPosition_ = seekStart_ + static_cast<int64_t>(prefixBytes_.size());
            httpStatusCode_ = 200;
            // An answer without any header is a station's live stream.
            dropCache();
            stopCaching();
            bodyUsable_ = true;
            return IcyHeaderSearch::absent;
        }
        if (iceHeaderData_.size() > kMaxIcyHeader) {
            // A header without an end: give up rather than grow without bound.
            iceHeaderData_.clear();
            iceHeaderSearchComplete_ = true;
            close();
            errorOccurred();
            return IcyHeaderSearch::failed;
        }
    }
}

bool IWSTKHTTPDataSource::acceptWholeFile(bool icy) {
    networkPosition_ = 0;  // the whole file, whatever was asked
    auto length = header("Content-Length", "content-length");
    if (seekStart_ == 0) {
        fileLength_ = length ? std::strtoll(length->c_str(), nullptr, 10) : 0;
        if (auto type = header("Content-Type", "content-type")) {
            if (uint32_t hint = audioFileTypeHintFromMimeType(*type)) audioFileTypeHint_ = hint;
        }
    }
    if (!prefixBytes_.empty()) networkPosition_ = static_cast<int64_t>(prefixBytes_.size());
    bool live = icy || !length || std::strtoll(length->c_str(), nullptr, 10) <= 0;
    auto type = loweredField(header("Content-Type", "content-type").value_or(""));
    bool notAudio = type.starts_with("text/") || type.find("html") != std::string::npos;
    bodyUsable_ = true;
    if (caching_) {
        if (live || notAudio) {
            // Played, never kept: a station replayed from the cache would be yesterday's.
            dropCache();
            stopCaching();
        } else {
            takeWholeAnswer();
        }
    }
    return bodyUsable_;
}

bool IWSTKHTTPDataSource::acceptPartOfFile(bool icy) {
    if (auto range = header("Content-Range", "content-range")) {
        auto slash = range->find('/');
        if (slash != std::string::npos && range->find('/', slash + 1) == std::string::npos)
            fileLength_ = std::strtoll(range->c_str() + slash + 1, nullptr, 10);
        long long first = -1;
        if (std::sscanf(range->c_str(), "bytes %lld-", &first) == 1) networkPosition_ = first;
    }
    supportsSeek_ = true;
    bool continuesCache = caching_ && cachedLength_ > 0 && seekStart_ == cachedLength_;
    if (continuesCache && !answerConfirmsCache()) {
        // The range is of another file than the one cached: the cache starts over.
        close();
        dropCache();
        if (relativePosition_ > 0) {
            stopCaching();
            seekStart_ = relativePosition_;
            openForSeek(true);
        } else {
            seekStart_ = 0;
            openForSeek(false);
        }
        return false;
    }
    if (continuesCache) cacheConfirmed_ = true;
    if (icy) {
        dropCache();
        stopCaching();
    }
    bodyUsable_ = true;
    return true;
}

bool IWSTKHTTPDataSource::acceptUnsatisfiableRange() {
    close();  // its body is a page about the error, not audio
    if (caching_ && cachedLength_ > 0 && !cacheComplete() && relativePosition_ == 0) {
        // The server's file is no longer than the part cached: start over.
        dropCache();
        seekStart_ = 0;
        openForSeek(false);
        return false;
    }
    if (auto range = header("Content-Range", "content-range")) {
        auto slash = range->find('/');
        if (slash != std::string::npos) {
            long long total = std::strtoll(range->c_str() + slash + 1, nullptr, 10);
            if (total > 0) fileLength_ = total;
        }
    }
    seekStart_ = length();
    signalEof();
    return false;
}

void IWSTKHTTPDataSource::takeWholeAnswer() {
    auto length = header("Content-Length", "content-length");
    CacheRecord fresh{fieldAnyCase("ETag").value_or(""), fieldAnyCase("Last-Modified").value_or(""),
                      length ? std::strtoll(length->c_str(), nullptr, 10) : 0};
    if (relativePosition_ == 0) {
        // Nothing has been handed out yet: the cache is written anew from this answer.
        dropCache();
        record_ = fresh;
        writeCacheRecord(tmpCacheFile_, fresh);
        cacheConfirmed_ = true;
        fileLength_ = fresh.length;
        return;
    }
    if (cacheComplete()) {
        // The file changed on the server under a copy already playing: the copy plays to its
        // end, and without its record the next play starts over.
        std::error_code ec;
        std::filesystem::remove(cacheRecordFile(tmpCacheFile_), ec);
        close();
        bodyUsable_ = false;
        signalEof();
        return;
    }
    // A continued part turned out to be of another file: play on from the network, keep nothing.
    dropCache();
    stopCaching();
}

void IWSTKHTTPDataSource::dataAvailable() {
    if (!stream()) return;
    if (httpStatusCode_ != 0) {
        AudioStreamDataSource::dataAvailable();
        return;
    }
    if (parseHttpHeader()) AudioStreamDataSource::dataAvailable();
}

int IWSTKHTTPDataSource::readNetwork(uint8_t* buffer, int size) {
    // Takes the answer's bytes until some belong at relativePosition; earlier ones (a server
    // that ignored the range) are dropped.
    for (;;) {
        int n = readFromStream(buffer, size);
        if (n <= 0) return n;
        // Positions count audio bytes only: the metadata goes before anything is counted.
        if (metadataFilter_) {
            n = static_cast<int>(metadataFilter_->filter(buffer, static_cast<size_t>(n)));
            if (n == 0) continue;
        }
        int64_t from = networkPosition_;
        networkPosition_ += n;
        if (networkPosition_ <= relativePosition_) continue;
        if (from > relativePosition_) {
            // A gap: the answer starts beyond the bytes the player needs next.
            close();
            errorOccurred();
            return -1;
        }
        int skip = static_cast<int>(relativePosition_ - from);
        if (skip > 0) std::memmove(buffer, buffer + skip, static_cast<size_t>(n - skip));
        return n - skip;
    }
}

int IWSTKHTTPDataSource::readIntoBuffer(uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    if (prefixBytesRead_ < static_cast<int32_t>(prefixBytes_.size())) {
        // Bytes of a live answer without a header: handed over first, never cached.
        int n = std::min<int>(size, static_cast<int>(prefixBytes_.size()) - prefixBytesRead_);
        std::memcpy(buffer, prefixBytes_.data() + prefixBytesRead_, static_cast<size_t>(n));
        prefixBytesRead_ += n;
        if (prefixBytesRead_ >= static_cast<int32_t>(prefixBytes_.size())) {
            prefixBytes_.clear();
            prefixBytesRead_ = 0;
        }
        relativePosition_ += n;
        return n;
    }
    if (caching_ && relativePosition_ < cachedLength_) {
        // Until the answer confirms the cached part is of the server's file, it waits.
        if (!cacheConfirmed_) return 0;
        int want = static_cast<int>(std::min<int64_t>(size, cachedLength_ - relativePosition_));
        ssize_t n = ::pread(fileHandle_, buffer, static_cast<size_t>(want), relativePosition_);
        if (n < 0) return -1;
        relativePosition_ += n;
        return static_cast<int>(n);
    }
    if (cacheComplete()) return 0;
    if (!bodyUsable_ || httpStatusCode_ == 0 || !stream()) return 0;
    int n = readNetwork(buffer, size);
    if (n <= 0) return n;
    writeCache(buffer, n);
    relativePosition_ += n;
    return n;
}

void IWSTKHTTPDataSource::seekToOffset(int64_t offset) {
    close();
    offset = std::max<int64_t>(0, offset);
    prefixBytes_.clear();
    prefixBytesRead_ = 0;
    if (caching_) {
        // Reading goes back into the cache file; the network continues where the file ends.
        relativePosition_ = std::min(offset, cachedLength_);
        seekStart_ = cachedLength_;
    } else {
        relativePosition_ = offset;
        seekStart_ = offset;
    }
    supportsSeek_ = true;
    setErrorState(false);
    openForSeek(true);
}

void IWSTKHTTPDataSource::reconnect() {
    seekToOffset(supportsSeek_ ? position() : 0);
}

std::string IWSTKHTTPDataSource::description() const {
    char text[128];
    std::snprintf(text, sizeof text,
                  "HTTP data source with file length: %" PRId64 " and position: %" PRId64, length(),
                  position());
    return text;
}
