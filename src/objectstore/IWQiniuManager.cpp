/*
 * Holds the manager's token, key and download-address calls; the uploads live in its upload group.
 * getUpToken turns the HTTP service's token answer into one completion that carries either a
 * non-empty token or an error. getUID builds the unique part of an object key from the account,
 * the clock and a random draw. getDownUrl and getVideoUrl map a key to a public host address, a
 * server-signed private one, or a locally cached file.
 */
#include "objectstore/IWQiniuManager.h"

#include <cstdio>

#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/Date.h"
#include "kit/base/Random.h"
#include "kit/base/Singleton.h"
#include "kit/runtime/MainThread.h"
#include "net/IWHttpService.h"
#include "storage/IWCryptoUtils.h"
#include "storage/IWResourceCache.h"

IWQiniuManager& IWQiniuManager::sharedInstance() {
    return kit::Singleton<IWQiniuManager>::instance();
}

void IWQiniuManager::getUpToken(int64_t bucket, const std::string& key, TokenCompletion block) {
    KIT_ASSERT_MAIN_THREAD();
    IWHttpService::sharedInstance().getUploadToken(
        {{"key", key}, {"type", bucket}},
        [block = std::move(block)](std::optional<std::string> token,
                                   std::optional<kit::Error> error) {
            if (!block) return;
            // An HTTP error is passed on unchanged; only a success answer is checked for a usable
            // token.
            if (error) return block(std::nullopt, std::move(error));
            // The store refuses an empty token anyway; failing here keeps the bytes at home.
            if (!token || token->empty())
                return block(std::nullopt,
                             kit::Error{IWHttpService::kErrorDomain, 500, "上传凭证无效"});
            block(std::move(token), std::nullopt);
        });
}

std::string IWQiniuManager::getUID() {
    IWUC& account = IWUC::sharedInstance();
    std::string uid, accessToken;
    // Signed out there is no account to tie the key to; the time and random parts still make
    // it unique, and no client token is fetched just for this.
    if (auto user = account.user()) {
        uid = user->uid.value_or("");
        if (auto token = account.accessToken()) accessToken = token->accessToken.value_or("");
    }
    std::string digest = IWCryptoUtils::md5String(uid + accessToken);
    char time[64];
    // Seconds times 100000, printed with no decimals, so 1.5 seconds after the epoch gives
    // "150000".
    std::snprintf(time, sizeof time, "%.0f", kit::Date::now().timeIntervalSince1970() * 100000);
    auto random = static_cast<uint32_t>(kit::Random::uniform(uint64_t{1} << 32));
    // The draw lies in [0, 2^32) and is reinterpreted as int32_t, so draws of 2^31 and above print
    // as negative numbers.
    return digest + time + std::to_string(static_cast<int32_t>(random));
}

std::optional<kit::Url> IWQiniuManager::getDownUrl(int64_t bucket, const std::string& key) {
    if (bucket == kPublicBucket) {
        auto base = kit::Url::parse(IWConfig::primaryMediaHost());
        if (!base) return std::nullopt;
        return base->appendingPathComponent(key);
    }
    // Private objects: the plain secondary-host address is only signed here, and the call waits
    // for the server's answer.
    auto base = kit::Url::parse(IWConfig::secondaryMediaHost());
    if (!base) return std::nullopt;
    auto signedText = IWHttpService::sharedInstance().getPrivateDownUrl(
        base->appendingPathComponent(key).absoluteString());
    if (!signedText) return std::nullopt;
    return kit::Url::parse(*signedText);
}

std::optional<kit::Url> IWQiniuManager::getVideoUrl(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    if (auto base = kit::Url::parse(IWConfig::secondaryMediaHost())) {
        kit::Url address = base->appendingPathComponent(*key);
        // The cache is looked up by the same secondary-host address the download would use, so a
        // hit needs no signing request.
        if (IWResourceCache::checkCacheURL(address))
            return kit::Url::fileUrl(IWResourceCache::getCacheFile(address).string());
    }
    return getDownUrl(kPrivateBucket, *key);
}
