#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/PropertyValue.h"
#include "kit/base/Singleton.h"
#include "kit/image/Image.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/runtime/QueueOwned.h"
#include "storage/IWAES.h"

// An expiring key-value store on disk with a memory layer in front. Each entry is one file named
// by its key; an index of validity and creation dates ("IWCache.plist") is kept in two copies in
// memory (a master changed on the index queue and a frozen copy that readers use without waiting)
// and written shortly after changes, several changes within half a second making one write.
// Any thread may call it.
class IWCache : public std::enable_shared_from_this<IWCache> {
public:
    using Data = kit::Bytes;
    static constexpr const char* kIndexFileName = "IWCache.plist";
    static constexpr kit::Duration kSaveDelay = std::chrono::milliseconds(500);

    static std::shared_ptr<IWCache> globalCache();  // Caches/<bundle id>/IWCache
    static std::shared_ptr<IWCache> currentCache() { return globalCache(); }
    static std::shared_ptr<IWCache> init();
    static std::shared_ptr<IWCache> initWithCacheDirectory(const std::filesystem::path& directory);
    ~IWCache();

    // Index and dates (read from the frozen copy).
    bool hasCacheForKey(const std::string& key) const;
    std::optional<kit::Date> dateForKey(const std::string& key) const;
    std::optional<kit::Date> createDateForKey(const std::string& key) const;
    std::vector<std::string> allKeys() const;
    void setCacheTimeoutInterval(double seconds, const std::string& key);
    void setCreateDate(kit::Date date, const std::string& key);
    void setCacheValidDate(std::optional<kit::Date> valid, std::optional<kit::Date> created,
                           const std::string& key);

    // Storing. Without seconds, defaultTimeoutInterval applies.
    void setData(const Data& data, const std::string& key);
    void setData(const Data& data, const std::string& key, double seconds);
    void setData(const Data& data, const std::string& key, double seconds, kit::Date createDate);
    void setString(const std::string& text, const std::string& key);
    void setString(const std::string& text, const std::string& key, double seconds);
    void setPlist(const kit::PropertyValue& plist, const std::string& key);
    void setPlist(const kit::PropertyValue& plist, const std::string& key, double seconds);
    void setObject(const kit::PropertyValue& object, const std::string& key);
    void setObject(const kit::PropertyValue& object, const std::string& key, double seconds);
    // An image that cannot be archived (an empty one) stores nothing.
    void setImage(const kit::Image& image, const std::string& key);
    void setImage(const kit::Image& image, const std::string& key, double seconds);
    void setEncryptObject(const kit::PropertyValue& object, const std::string& key);
    void setEncryptObject(const kit::PropertyValue& object, const std::string& key, double seconds);
    void copyFilePath(const std::filesystem::path& source, const std::string& key);
    void copyFilePath(const std::filesystem::path& source, const std::string& key, double seconds);

    // Reading: nothing when absent or expired.
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<kit::PropertyValue> plistForKey(const std::string& key) const;
    std::optional<kit::PropertyValue> objectForKey(const std::string& key) const;
    std::optional<kit::PropertyValue> encryptObjectForKey(const std::string& key) const;
    // From the memory layer or else the file, whatever the entry's validity; null when neither
    // holds an image archive.
    std::shared_ptr<kit::Image> imageForKey(const std::string& key) const;

    void removeCacheForKey(const std::string& key);
    void clearCacheOnCompletion(const std::function<void()>& completion);
    void clearCache() { clearCacheOnCompletion(nullptr); }
    void clearMemeryCache();
    int64_t getCacheSize() const;

    // The memory layer holds at most this many bytes (8 MiB unless set); past it the entries
    // used longest ago leave it, and a value larger than the whole limit is not kept there. It
    // also empties when the platform warns that memory runs short. The files stay either way.
    static constexpr size_t kDefaultMemoryCostLimit = 8u << 20;
    size_t memoryCostLimit() const;
    void setMemoryCostLimit(size_t bytes);
    size_t memoryCost() const;  // bytes the memory layer holds now

    const std::filesystem::path& directory() const { return directory_; }
    double defaultTimeoutInterval() const { return defaultTimeoutInterval_; }
    void setDefaultTimeoutInterval(double seconds) { defaultTimeoutInterval_ = seconds; }
    const IWAES& aes() const { return aes_; }

    // A key names a file in the folder: the index's own name, empty keys, "." and "..", and
    // keys holding "/" or NUL are refused, so no key reaches outside the folder.
    static bool isUsableKey(const std::string& key);

    // Writes the index now when a change is waiting for its delayed save, and waits for the file
    // work asked for so far: what the cache holds is on disk when it returns (at shutdown).
    void flush();

    // For tests: how many times the index file has been written, and waiting for file work.
    int indexWriteCount() const;
    void waitForDiskWork() const;

private:
    struct Private {};
    friend class kit::SharedUntilReset<IWCache>;
    void stopForProcessEnd();

public:
    IWCache(Private, std::filesystem::path directory);

private:
    using Index = std::map<std::string, std::pair<kit::Date, kit::Date>>;  // valid, created
    void open();
    void setNeedsSave();
    void saveIndex();
    void applyEntry(Index& index, const std::string& key, std::optional<kit::Date> valid,
                    std::optional<kit::Date> created) const;
    void memPut(const std::string& key, const Data& data) const;
    std::optional<Data> memGet(const std::string& key) const;
    void memRemove(const std::string& key) const;
    // File work on one key runs in the order it was asked for, whatever the queue's concurrency.
    void diskWork(const std::string& key, std::function<void()> work);
    std::filesystem::path fileFor(const std::string& key) const { return directory_ / key; }

    std::filesystem::path directory_;
    double defaultTimeoutInterval_ = 86400;
    IWAES aes_;

    std::shared_ptr<kit::DispatchQueue> cacheInfoQueue_;
    std::shared_ptr<kit::DispatchQueue> frozenCacheInfoQueue_;
    std::shared_ptr<kit::DispatchQueue> diskQueue_;

    // The master index and its save state: the index queue's own.
    struct Master {
        Index index;
        bool needsSave = false;
        int indexWrites = 0;
    };
    kit::QueueOwned<Master> master_;
    // The copy readers use, replaced whole, and the number of the change it shows: the frozen
    // queue's own.
    struct Frozen {
        std::shared_ptr<const Index> index = std::make_shared<Index>();
        uint64_t version = 0;
    };
    kit::QueueOwned<Frozen> frozen_;
    std::mutex opMutex_;  // one index change at a time, so both copies see them in one order

    // The memory layer: the entries, and their keys from the most recently used on.
    struct MemEntry {
        Data data;
        std::list<std::string>::iterator use;
    };
    void memTrim() const;  // under memMutex_
    void memClear() const;
    mutable std::mutex memMutex_;
    mutable std::map<std::string, MemEntry> memCache_;
    mutable std::list<std::string> memUse_;
    mutable size_t memCost_ = 0;
    size_t memCostLimit_ = kDefaultMemoryCostLimit;

    mutable std::mutex diskMutex_;
    mutable std::condition_variable diskIdle_;
    std::map<std::string, std::deque<std::function<void()>>> diskChains_;

    // Last: removed before the memory layer it clears goes.
    kit::ObserverToken memoryWarning_;
};
