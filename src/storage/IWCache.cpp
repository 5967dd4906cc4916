/*
 * A keyed cache of byte values with a memory layer, one file per key in its directory, and an
 * index of valid and creation dates per key. The index lives twice: the master is changed on the
 * serial index queue and saved to a property list a while after changes. A frozen copy, swapped
 * whole on its own queue, answers every date and key lookup. A store fills memory at once, queues
 * its file write as per-key disk work, then changes both index copies. Typed setters and getters
 * wrap the byte path with archives, property lists, PNG or AES.
 */
#include "storage/IWCache.h"

#include <cstring>
#include <fstream>

#include "config/IWConfig.h"
#include "kit/base/Archive.h"
#include "kit/base/Paths.h"
#include "kit/base/PropertyList.h"
#include "kit/base/Random.h"
#include "kit/base/Singleton.h"
#include "kit/image/PngCodec.h"
#include "kit/runtime/MemoryWarning.h"

namespace fs = std::filesystem;
using kit::Date;
using kit::PropertyValue;

namespace {

// Accepts only well-formed UTF-8: bad lead bytes, cut-off sequences, missing continuation bytes,
// overlong forms (C0 80 decodes to 0, under the two-byte minimum 0x80), values above 0x10FFFF and
// surrogates all give false.
bool isUtf8(const kit::Bytes& d) {
    size_t i = 0;
    while (i < d.size()) {
        const uint8_t c = d[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte is at i + extra, so that index must lie below the size.
        if (i + extra >= d.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((d[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d[i + k] & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// An image's archive: its pixels as PNG with the scale and orientation PNG does not keep.
constexpr const char* kImageClass = "UIImage";

// Nullopt when PNG encoding fails; setImage then stores nothing.
std::optional<kit::Bytes> archiveImage(const kit::Image& image) {
    auto png = kit::PngCodec::encode(image);
    if (!png) return std::nullopt;
    return kit::archiveValue(PropertyValue(PropertyValue::Dictionary{
        {"$class", kImageClass},
        {"png", PropertyValue(std::move(*png))},
        {"scale", image.scale()},
        {"orientation", static_cast<int64_t>(image.orientation())},
    }));
}

std::shared_ptr<kit::Image> unarchiveImage(const kit::Bytes& data) {
    auto value = kit::unarchiveValue(data);
    if (!value) return nullptr;
    const auto* cls = value->find("$class");
    const auto* png = value->find("png");
    // Only a dictionary tagged with kImageClass that holds PNG bytes is accepted; scale and
    // orientation are optional.
    if (!cls || !cls->is<std::string>() || *cls->get<std::string>() != kImageClass || !png ||
        !png->is<kit::Bytes>()) {
        return nullptr;
    }
    auto image = kit::PngCodec::decode(*png->get<kit::Bytes>());
    if (!image) return nullptr;
    if (const auto* scale = value->find("scale"); scale && scale->is<double>())
        image->setScale(*scale->get<double>());
    if (const auto* o = value->find("orientation"); o && o->is<int64_t>()) {
        const int64_t n = *o->get<int64_t>();
        // An orientation outside the enumeration's range leaves the decoded image's own
        // orientation.
        if (n >= 0 && n <= static_cast<int64_t>(kit::ImageOrientation::RightMirrored))
            image->setOrientation(static_cast<kit::ImageOrientation>(n));
    }
    return image;
}

}  // namespace

std::shared_ptr<IWCache> IWCache::globalCache() {
    // One per app home: the process reset lets it go; the end of the program writes its index
    // and drains its queues (the destructor joins them) while the files and settings they use
    // are still there.
    return kit::SharedUntilReset<IWCache>::instance([] { return init(); });
}

void IWCache::stopForProcessEnd() {
    flush();
}

std::shared_ptr<IWCache> IWCache::init() {
    // The app's caches directory, then the bundle identifier, then "IWCache".
    return initWithCacheDirectory(kit::Paths::caches() / kit::Paths::bundleIdentifier() /
                                  "IWCache");
}

std::shared_ptr<IWCache> IWCache::initWithCacheDirectory(const fs::path& directory) {
    auto cache = std::make_shared<IWCache>(Private{}, directory);
    cache->open();
    // The token goes before the memory layer (it is the last member), so a raw pointer is safe.
    const IWCache* raw = cache.get();
    // A memory warning empties only the memory layer; the files and the index stay.
    cache->memoryWarning_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::kMemoryWarningNotification, nullptr,
        [raw](const kit::Notification&) { raw->memClear(); });
    return cache;
}

IWCache::IWCache(Private, fs::path directory)
    : directory_(std::move(directory)),
      aes_(IWAES::initWithStr32Key(IWConfig::diskCacheAesKey())),
      cacheInfoQueue_(kit::DispatchQueue::serial("cn.jorvista.jorvista.info")),
      frozenCacheInfoQueue_(kit::DispatchQueue::serial("cn.jorvista.jorvista.info.frozen")),
      diskQueue_(kit::DispatchQueue::concurrent("cn.jorvista.jorvista.disk", 4)),
      master_(*cacheInfoQueue_),
      frozen_(*frozenCacheInfoQueue_) {}

IWCache::~IWCache() {
    // Queues drain as they go; file work of this cache finishes before the folder is let go.
    waitForDiskWork();
}

bool IWCache::isUsableKey(const std::string& key) {
    // Keys become file names directly inside the directory, so empty names, "." and "..", the
    // index file's name, a slash or a NUL are refused.
    return !key.empty() && key != "." && key != ".." && key != kIndexFileName &&
           key.find('/') == std::string::npos && key.find('\0') == std::string::npos;
}

void IWCache::open() {
    Index index;
    // A missing or unreadable index starts the cache empty.
    if (auto plist = kit::readPropertyListFile(directory_ / kIndexFileName)) {
        if (const auto* dict = plist->get<PropertyValue::Dictionary>()) {
            for (const auto& [key, entry] : *dict) {
                const auto* valid = entry.find("ValidDate");
                const auto* created = entry.find("CreateDate");
                if (!valid || !created || !valid->is<Date>() || !created->is<Date>()) {
                    // An entry without both dates counts as expired: purge its file below.
                    index.emplace(key,
                                  std::make_pair(Date::fromTimeIntervalSince1970(-1e18), Date()));
                    continue;
                }
                index.emplace(key, std::make_pair(*valid->get<Date>(), *created->get<Date>()));
            }
        }
    }
    std::error_code ec;
    fs::create_directories(directory_, ec);
    const Date now = Date::now();
    // Every entry whose valid date is not after now is dropped and its file deleted; a valid date
    // of exactly now counts as expired.
    for (auto it = index.begin(); it != index.end();) {
        if (!(it->second.first > now)) {
            if (isUsableKey(it->first)) fs::remove(fileFor(it->first), ec);
            it = index.erase(it);
        } else {
            ++it;
        }
    }
    // Both copies start from the same pruned index: the master takes a copy and the frozen side
    // takes the original.
    cacheInfoQueue_->sync([&] { master_->index = index; });
    frozenCacheInfoQueue_->sync(
        [&] { frozen_->index = std::make_shared<Index>(std::move(index)); });
}

// ---- index ----

void IWCache::applyEntry(Index& index, const std::string& key, std::optional<Date> valid,
                         std::optional<Date> created) const {
    // Both dates present set the entry; a missing one removes it, which is how removals and zero
    // timeouts leave the index.
    if (valid && created) {
        index[key] = {*valid, *created};
    } else {
        index.erase(key);
    }
}

void IWCache::setCacheValidDate(std::optional<Date> valid, std::optional<Date> created,
                                const std::string& key) {
    // One change at a time, so the master and the frozen copy see changes in the same order.
    std::lock_guard op(opMutex_);
    uint64_t version = 0;
    // The frozen copy is replaced by an edited copy rather than changed in place, and each change
    // raises its version.
    frozenCacheInfoQueue_->sync([&] {
        auto copy = std::make_shared<Index>(*frozen_->index);
        applyEntry(*copy, key, valid, created);
        frozen_->index = std::move(copy);
        version = ++frozen_->version;
    });
    auto self = shared_from_this();
    // The master follows later. For example, change A takes version 5 and change B version 6 on
    // the frozen side before A's turn comes here; A then finds version 6 and leaves the copy, and
    // B's turn later copies a master that holds both changes.
    cacheInfoQueue_->async([self, key, valid, created, version] {
        self->applyEntry(self->master_->index, key, valid, created);
        auto copy = std::make_shared<Index>(self->master_->index);
        self->frozenCacheInfoQueue_->sync([&] {
            // A later change has already reached the frozen copy directly; the master is behind
            // it until that change's own turn here, so it must not replace the copy now.
            if (self->frozen_->version == version) self->frozen_->index = std::move(copy);
        });
        self->setNeedsSave();
    });
}

void IWCache::setCacheTimeoutInterval(double seconds, const std::string& key) {
    const Date now = Date::now();
    std::optional<Date> valid;
    // A positive count gives a valid date that far ahead, so 60 gives now + 60; zero or less
    // leaves it empty and the key drops out of the index.
    if (seconds > 0) valid = now.addingTimeInterval(seconds);
    setCacheValidDate(valid, now, key);
}

void IWCache::setCreateDate(Date date, const std::string& key) {
    // Only a live entry gets a new creation date, and its valid date stays as it was.
    if (!hasCacheForKey(key)) return;
    setCacheValidDate(dateForKey(key), date, key);
}

void IWCache::setNeedsSave() {
    auto self = shared_from_this();
    auto schedule = [self] {
        // Saves coalesce: while one is scheduled, later changes only ride along, and the single
        // save after kSaveDelay writes them all.
        if (self->master_->needsSave) return;
        self->master_->needsSave = true;
        std::weak_ptr<IWCache> weak = self;
        // The delayed save holds the cache weakly, so a pending save does not keep it alive.
        self->cacheInfoQueue_->after(kSaveDelay, [weak] {
            if (auto cache = weak.lock()) cache->saveIndex();
        });
    };
    // Already on the index queue (every change ends here): schedule in the same turn, so whoever
    // waits on the queue after a change knows the save is on its way.
    if (cacheInfoQueue_->isCurrent()) {
        schedule();
    } else {
        cacheInfoQueue_->async(schedule);
    }
}

void IWCache::saveIndex() {
    Master& master = *master_;
    // Returns when nothing changed since the last save, as for the delayed save that follows a
    // flush.
    if (!master.needsSave) return;
    PropertyValue::Dictionary dict;
    for (const auto& [key, dates] : master.index) {
        dict.emplace(key, PropertyValue(PropertyValue::Dictionary{{"ValidDate", dates.first},
                                                                  {"CreateDate", dates.second}}));
    }
    std::error_code ec;
    fs::create_directories(directory_, ec);
    // Only a successful write raises indexWrites; needsSave is cleared whether or not the write
    // succeeded.
    if (kit::writePropertyListFileAtomically(directory_ / kIndexFileName,
                                             PropertyValue(std::move(dict)))) {
        ++master.indexWrites;
    }
    master.needsSave = false;
}

void IWCache::flush() {
    // The delayed save that is still scheduled finds nothing left to write.
    cacheInfoQueue_->sync([&] { saveIndex(); });
    // Then blocks until no disk work is queued.
    waitForDiskWork();
}

int IWCache::indexWriteCount() const {
    int n = 0;
    cacheInfoQueue_->sync([&] { n = master_->indexWrites; });
    return n;
}

bool IWCache::hasCacheForKey(const std::string& key) const {
    // A memory hit counts without any index check; otherwise the key needs a valid date after now
    // and an existing file.
    if (memGet(key)) return true;
    auto valid = dateForKey(key);
    if (!valid || !(*valid > Date::now()) || !isUsableKey(key)) return false;
    std::error_code ec;
    return fs::exists(fileFor(key), ec);
}

std::optional<Date> IWCache::dateForKey(const std::string& key) const {
    std::optional<Date> out;
    // Reads the frozen copy, so lookups do not wait behind index work queued for the master.
    frozenCacheInfoQueue_->sync([&] {
        const Index& index = *frozen_->index;
        if (auto it = index.find(key); it != index.end()) out = it->second.first;
    });
    return out;
}

std::optional<Date> IWCache::createDateForKey(const std::string& key) const {
    std::optional<Date> out;
    frozenCacheInfoQueue_->sync([&] {
        const Index& index = *frozen_->index;
        if (auto it = index.find(key); it != index.end()) out = it->second.second;
    });
    return out;
}

std::vector<std::string> IWCache::allKeys() const {
    std::vector<std::string> keys;
    frozenCacheInfoQueue_->sync([&] {
        for (const auto& [k, v] : *frozen_->index)
            keys.push_back(k);
    });
    return keys;
}

// ---- memory layer ----

void IWCache::memPut(const std::string& key, const Data& data) const {
    std::lock_guard lock(memMutex_);
    // A key stored again first gives back its old bytes' cost, so an oversized new value also
    // drops the old one from memory.
    if (auto it = memCache_.find(key); it != memCache_.end()) {
        memCost_ -= it->second.data.size();
        memUse_.erase(it->second.use);
        memCache_.erase(it);
    }
    if (data.size() > memCostLimit_) return;  // it would push everything else out for nothing
    // memUse_ runs from most to least recently used, and each entry keeps its list position so it
    // can be moved or erased directly.
    memUse_.push_front(key);
    memCache_.emplace(key, MemEntry{data, memUse_.begin()});
    memCost_ += data.size();
    memTrim();
}

std::optional<IWCache::Data> IWCache::memGet(const std::string& key) const {
    std::lock_guard lock(memMutex_);
    auto it = memCache_.find(key);
    if (it == memCache_.end()) return std::nullopt;
    // A read makes the key the most recently used.
    memUse_.splice(memUse_.begin(), memUse_, it->second.use);
    return it->second.data;
}

void IWCache::memRemove(const std::string& key) const {
    std::lock_guard lock(memMutex_);
    auto it = memCache_.find(key);
    if (it == memCache_.end()) return;
    memCost_ -= it->second.data.size();
    memUse_.erase(it->second.use);
    memCache_.erase(it);
}

void IWCache::memTrim() const {
    // Evicts least recently used entries until the cost fits the limit; every caller already holds
    // memMutex_.
    while (memCost_ > memCostLimit_ && !memUse_.empty()) {
        auto it = memCache_.find(memUse_.back());
        memCost_ -= it->second.data.size();
        memCache_.erase(it);
        memUse_.pop_back();
    }
}

void IWCache::memClear() const {
    std::lock_guard lock(memMutex_);
    memCache_.clear();
    memUse_.clear();
    memCost_ = 0;
}

size_t IWCache::memoryCostLimit() const {
    std::lock_guard lock(memMutex_);
    return memCostLimit_;
}

void IWCache::setMemoryCostLimit(size_t bytes) {
    std::lock_guard lock(memMutex_);
    memCostLimit_ = bytes;
    // Lowering the limit evicts at once.
    memTrim();
}

size_t IWCache::memoryCost() const {
    std::lock_guard lock(memMutex_);
    return memCost_;
}

void IWCache::clearMemeryCache() {
    // Runs on the index queue, in order with index work queued before it.
    cacheInfoQueue_->sync([&] { memClear(); });
}

// ---- file work ----

void IWCache::diskWork(const std::string& key, std::function<void()> work) {
    {
        std::lock_guard lock(diskMutex_);
        auto& chain = diskChains_[key];
        chain.push_back(std::move(work));
        if (chain.size() > 1) return;  // the running chain of this key will get to it
    }
    auto self = shared_from_this();
    diskQueue_->async([self, key] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(self->diskMutex_);
                auto& chain = self->diskChains_[key];
                // Copied, not popped: the chain stays non-empty while the job runs, so new jobs
                // for this key keep joining it instead of starting a second runner.
                next = chain.front();
            }
            // Runs outside the lock so other keys and newly queued jobs are not held up.
            next();
            std::lock_guard lock(self->diskMutex_);
            auto it = self->diskChains_.find(key);
            it->second.pop_front();
            if (it->second.empty()) {
                self->diskChains_.erase(it);
                // Each emptied chain wakes the waiters, who go on only once no chain is left.
                self->diskIdle_.notify_all();
                return;
            }
        }
    });
}

void IWCache::waitForDiskWork() const {
    std::unique_lock lock(diskMutex_);
    diskIdle_.wait(lock, [&] { return diskChains_.empty(); });
}

void IWCache::setData(const Data& data, const std::string& key) {
    setData(data, key, defaultTimeoutInterval_);
}

void IWCache::setData(const Data& data, const std::string& key, double seconds) {
    if (!isUsableKey(key)) return;
    // The memory layer takes the bytes at once, so a read right after the store finds them even
    // while the file is still being written.
    memPut(key, data);
    // The file write queues behind earlier work on this key; the index change follows at once.
    const fs::path file = fileFor(key);
    diskWork(key, [file, data] { kit::writeFileAtomically(file, data.data(), data.size()); });
    setCacheTimeoutInterval(seconds, key);
}

void IWCache::setData(const Data& data, const std::string& key, double seconds, Date createDate) {
    if (!isUsableKey(key)) return;
    memPut(key, data);
    const fs::path file = fileFor(key);
    diskWork(key, [file, data] { kit::writeFileAtomically(file, data.data(), data.size()); });
    std::optional<Date> valid;
    // Same as the three-argument store, except that the creation date is the caller's.
    if (seconds > 0) valid = Date::now().addingTimeInterval(seconds);
    setCacheValidDate(valid, createDate, key);
}

void IWCache::setString(const std::string& text, const std::string& key) {
    setString(text, key, defaultTimeoutInterval_);
}
void IWCache::setString(const std::string& text, const std::string& key, double seconds) {
    // The string's raw bytes, with no terminator.
    setData(Data(text.begin(), text.end()), key, seconds);
}
void IWCache::setPlist(const PropertyValue& plist, const std::string& key) {
    setPlist(plist, key, defaultTimeoutInterval_);
}
void IWCache::setPlist(const PropertyValue& plist, const std::string& key, double seconds) {
    setData(kit::propertyListBinary(plist), key, seconds);
}
void IWCache::setObject(const PropertyValue& object, const std::string& key) {
    setObject(object, key, defaultTimeoutInterval_);
}
void IWCache::setObject(const PropertyValue& object, const std::string& key, double seconds) {
    setData(kit::archiveValue(object), key, seconds);
}
void IWCache::setImage(const kit::Image& image, const std::string& key) {
    setImage(image, key, defaultTimeoutInterval_);
}
void IWCache::setImage(const kit::Image& image, const std::string& key, double seconds) {
    auto archive = archiveImage(image);
    // An image PNG cannot encode is not stored, and any earlier value of the key stays.
    if (!archive) return;
    setData(*archive, key, seconds);
}
void IWCache::setEncryptObject(const PropertyValue& object, const std::string& key) {
    setEncryptObject(object, key, defaultTimeoutInterval_);
}

void IWCache::setEncryptObject(const PropertyValue& object, const std::string& key,
                               double seconds) {
    // Layout before encryption: the archive length as 4 little-endian bytes, the archive itself,
    // then zeros up to a multiple of 16; a 30-byte archive gives 4 + 30 = 34 bytes, padded to 48.
    Data archive = kit::archiveValue(object);
    const uint32_t length = static_cast<uint32_t>(archive.size());
    Data plain;
    plain.reserve((4 + archive.size() + 15) / 16 * 16);
    for (int i = 0; i < 4; ++i)
        plain.push_back(static_cast<uint8_t>(length >> (8 * i)));
    plain.insert(plain.end(), archive.begin(), archive.end());
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    setData(aes_.aesEncryptData(plain), key, seconds);
}

void IWCache::copyFilePath(const fs::path& source, const std::string& key) {
    copyFilePath(source, key, defaultTimeoutInterval_);
}

void IWCache::copyFilePath(const fs::path& source, const std::string& key, double seconds) {
    if (!isUsableKey(key)) return;
    const fs::path file = fileFor(key);
    diskWork(key, [source, file] {
        // Copy beside the target, then rename over it: an existing entry is replaced whole.
        fs::path tmp = file;
        tmp += ".copy-tmp-" + kit::Random::hex(8);  // never a name another key or cache uses
        std::error_code ec;
        // If the copy or the rename fails, the temporary file is removed and the target file is
        // left as it was.
        if (fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec)) {
            fs::rename(tmp, file, ec);
        }
        if (ec) fs::remove(tmp, ec);
    });
    memRemove(key);  // the memory layer must not answer with bytes of an earlier value
    setCacheTimeoutInterval(seconds, key);
}

// ---- reading ----

std::optional<IWCache::Data> IWCache::dataForKey(const std::string& key) const {
    // An expired or unknown key gives nothing even while its file remains.
    if (!hasCacheForKey(key)) return std::nullopt;
    if (auto mem = memGet(key)) return mem;
    if (!isUsableKey(key)) return std::nullopt;
    auto bytes = kit::readFileBytes(fileFor(key));
    if (!bytes) return std::nullopt;
    // A file read fills the memory layer, so the next read is served from memory.
    memPut(key, *bytes);
    return bytes;
}

std::optional<std::string> IWCache::stringForKey(const std::string& key) const {
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    if (!isUtf8(*data)) return std::nullopt;  // bytes that are not UTF-8 give nothing
    const auto& d = *data;
    return std::string(d.begin(), d.end());
}

std::optional<PropertyValue> IWCache::plistForKey(const std::string& key) const {
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    return kit::parsePropertyList(*data);
}

std::optional<PropertyValue> IWCache::objectForKey(const std::string& key) const {
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    return kit::unarchiveValue(*data);
}

std::optional<PropertyValue> IWCache::encryptObjectForKey(const std::string& key) const {
    auto data = dataForKey(key);
    if (!data) return std::nullopt;
    // Reverses setEncryptObject: it decrypts, reads the 4-byte little-endian length, and
    // unarchives only that many bytes after the length, so the zero padding is ignored.
    Data plain = aes_.aesDecryptData(*data);
    if (plain.size() < 4) return std::nullopt;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(plain[i]) << (8 * i);
    // The stored length is checked against what is there before anything is read past it.
    if (length > plain.size() - 4) return std::nullopt;
    return kit::unarchiveValue(plain.data() + 4, length);
}

std::shared_ptr<kit::Image> IWCache::imageForKey(const std::string& key) const {
    // Reads the memory layer and then the file; the file's bytes enter memory only when they
    // decode to an image.
    if (auto mem = memGet(key)) return unarchiveImage(*mem);
    if (!isUsableKey(key)) return nullptr;
    auto bytes = kit::readFileBytes(fileFor(key));
    if (!bytes) return nullptr;
    auto image = unarchiveImage(*bytes);
    if (image) memPut(key, *bytes);
    return image;
}

// ---- removing and measuring ----

void IWCache::removeCacheForKey(const std::string& key) {
    // The index file is never deleted through this call.
    if (key == kIndexFileName) return;
    if (isUsableKey(key)) {
        const fs::path file = fileFor(key);
        diskWork(key, [file] {
            std::error_code ec;
            fs::remove(file, ec);
        });
    }
    // Memory and index are cleared for any key; only usable keys have a file to delete.
    memRemove(key);
    // A zero timeout takes the key out of the index.
    setCacheTimeoutInterval(0, key);
}

void IWCache::clearCacheOnCompletion(const std::function<void()>& completion) {
    // Pending file writes must not bring back files the clear removes.
    waitForDiskWork();
    {
        std::lock_guard op(opMutex_);
        // The files deleted are those of the master's keys; the frozen copy is emptied and its
        // version raised like any change.
        cacheInfoQueue_->sync([&] {
            std::error_code ec;
            for (const auto& [key, dates] : master_->index) {
                if (isUsableKey(key)) fs::remove(fileFor(key), ec);
            }
            master_->index.clear();
            memClear();
            auto empty = std::make_shared<Index>();
            frozenCacheInfoQueue_->sync([&] {
                frozen_->index = empty;
                ++frozen_->version;
            });
            // The emptied index is saved later, like any other change.
            setNeedsSave();
        });
    }
    // Still on the index queue, but outside the change lock: the completion may store into this
    // cache, and a store takes that lock.
    if (completion) cacheInfoQueue_->sync(completion);
}

int64_t IWCache::getCacheSize() const {
    // Waits for queued writes so the total includes them, then walks the whole directory, index
    // file included; a file whose size cannot be read is skipped, and an error while walking ends
    // the count with the sum so far.
    waitForDiskWork();
    int64_t total = 0;
    diskQueue_->sync([&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(directory_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code sizeEc;
            if (it->is_regular_file(sizeEc)) {
                auto size = it->file_size(sizeEc);
                if (!sizeEc) total += static_cast<int64_t>(size);
            }
        }
    });
    return total;
}
