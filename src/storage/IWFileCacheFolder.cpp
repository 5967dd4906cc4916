#include "storage/IWFileCacheFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "config/IWConfig.h"
#include "kit/base/Paths.h"
#include "kit/runtime/DispatchQueue.h"
#include "storage/IWCryptoUtils.h"

namespace fs = std::filesystem;

namespace {

// The work of one call needs one thread; a pool per call would only cost start-up.
constexpr size_t kQueueThreads = 1;

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isOnSecondaryMediaHost(const kit::Url& url) {
    auto base = kit::Url::parse(IWConfig::secondaryMediaHost());
    // A base address without a host must not capture addresses that have none either.
    return base && !base->host().empty() && url.host() == base->host();
}

int64_t itemSize(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace

IWFileCacheFolder::IWFileCacheFolder(std::string folderName, std::string queueLabel)
    : folderName_(std::move(folderName)), queueLabel_(std::move(queueLabel)) {}

fs::path IWFileCacheFolder::getCacheDirectory() const {
    fs::path dir = kit::Paths::caches() / folderName_;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path IWFileCacheFolder::getCacheFile(const kit::Url& url) const {
    return getCacheDirectory() / cacheFileName(url);
}

bool IWFileCacheFolder::checkCacheURL(const kit::Url& url) const {
    std::error_code ec;
    return fs::exists(getCacheFile(url), ec);
}

int64_t IWFileCacheFolder::getCacheSize() const {
    const fs::path dir = getCacheDirectory();
    int64_t total = 0;
    kit::DispatchQueue::concurrent(queueLabel_, kQueueThreads)->sync([&] {
        std::error_code ec;
        const auto options = fs::directory_options::skip_permission_denied;
        for (auto it = fs::recursive_directory_iterator(dir, options, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            total += itemSize(it->path());
        }
    });
    return total;
}

void IWFileCacheFolder::clearCacheOnCompletion(const std::function<void()>& completion) const {
    const fs::path dir = getCacheDirectory();
    kit::DispatchQueue::concurrent(queueLabel_, kQueueThreads)->sync([&] {
        // Listed first: removing while the listing runs may skip entries.
        std::vector<fs::path> items;
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            items.push_back(it->path());
        }
        for (const auto& item : items) {
            std::error_code removeEc;
            fs::remove_all(item, removeEc);  // links go, their targets stay
        }
    });
    // Run here rather than on the queue's thread: callers update the screen from it.
    if (completion) completion();
}

std::string IWFileCacheFolder::cacheFileName(const kit::Url& url) {
    const std::string digest =
        IWCryptoUtils::md5String(isOnSecondaryMediaHost(url) ? url.path() : url.absoluteString());
    return digest + "." + fileSuffix(url);
}

std::string IWFileCacheFolder::fileSuffix(const kit::Url& url) {
    // Decoded first, so an escaped "/" ends a component here as it would on disk.
    std::string path = url.path();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";  // ".profile" is a name, not a suffix
    std::string suffix = name.substr(dot + 1);
    if (suffix.empty() || suffix.size() > kMaxSuffixLength ||
        !std::all_of(suffix.begin(), suffix.end(), isAsciiAlphanumeric)) {
        return "";
    }
    return suffix;
}
