/*
 * Reads each app-wide value from the shared kit::Settings under its own key, falling back to the
 * compiled-in default when the key is unset. Most getters return the setting as stored. The disk
 * cache key and the video size limit fall back to their defaults when the stored value has the
 * wrong shape, and the upload host gains a trailing slash.
 */
#include "config/IWConfig.h"

#include "kit/base/Settings.h"

namespace IWConfig {

std::string diskCacheAesKey() {
    // The same static value serves as both the unset default and the replacement for a malformed
    // setting.
    static const std::string shipped = "3A7F1C9E5B2D804F6E1A9C3B7D5F2E08";
    std::string key = kit::Settings::shared().get("cache.aesKey", shipped);
    // A key that is not 32 hexadecimal digits would be read as zeros; keep the shipped one.
    if (key.size() != 32 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return shipped;
    }
    return key;
}

std::string bundleDisplayName() {
    return kit::Settings::shared().get("app.displayName", "Jorvista");
}

std::string primaryMediaHost() {
    return kit::Settings::shared().get("media.primaryHost", "https://img.jorvista.cn/");
}

std::string secondaryMediaHost() {
    return kit::Settings::shared().get("media.secondaryHost", "https://vd.jorvista.cn/");
}

uint64_t maxVideoBytes() {
    // 4 << 30 is 4,294,967,296 bytes.
    constexpr uint64_t kDefault = 4ull << 30;
    const double value =
        kit::Settings::shared().getNumber("video.maxBytes", static_cast<double>(kDefault));
    // Beyond 2^62 a double no longer names a byte count worth checking against.
    if (!(value >= 1) || value > 0x1p62) return kDefault;
    // A fractional setting is truncated toward zero: 1.9 gives 1.
    return static_cast<uint64_t>(value);
}

std::string uploadHost() {
    std::string host =
        kit::Settings::shared().get("objectstore.uploadHost", "https://up.jorvista.cn/");
    // An empty setting stays empty, and a host already ending in a slash is left alone.
    if (!host.empty() && host.back() != '/') host += '/';
    return host;
}

std::string apiRoot() {
    // Unlike the upload host, the API root is returned exactly as set; no trailing slash is added.
    return kit::Settings::shared().get("api.root", "https://api.jorvista.example/");
}

std::string oauthClientId() {
    return kit::Settings::shared().get("uc.clientId", "5f2b9c0e7a4d4e1b8c3f6a9d2e7b0c41");
}

std::string oauthClientSecret() {
    return kit::Settings::shared().get("uc.clientSecret",
                                       "8d3e1a7c5b9f2e4a6c0d8b1f3e5a7c9d2b4f6e8a");
}

std::string ucSendPhoneCodePath() {
    return kit::Settings::shared().get("uc.sendPhoneCodePath", "uc/sms/sms/send_phone_code");
}

std::string storeLookupRoot() {
    return kit::Settings::shared().get("store.lookupRoot", "https://itunes.apple.com/cn/");
}

std::string storeAppId() {
    return kit::Settings::shared().get("store.appId", "1083712467");
}

std::string shareAppKey() {
    return kit::Settings::shared().get("share.appKey", "5d2acc1925cd793dff1d23c6");
}

std::string weiboAppKey() {
    return kit::Settings::shared().get("share.weibo.appKey", "2948561730");
}

std::string weiboAppSecret() {
    return kit::Settings::shared().get("share.weibo.appSecret", "8cc4f49ed199dd8fddb8ddd42ab62786");
}

std::string weiboRedirectUrl() {
    return kit::Settings::shared().get("share.weibo.redirectUrl",
                                       "https://social.jorvista.cn/sina2/callback");
}

std::string wechatAppId() {
    return kit::Settings::shared().get("share.wechat.appId", "wx3f9a2c7d1e5b8046");
}

std::string wechatAppSecret() {
    return kit::Settings::shared().get("share.wechat.appSecret",
                                       "e07b5d9c2a4f81c6d3b0a9e5f7142c68");
}

std::string qqAppId() {
    return kit::Settings::shared().get("share.qq.appId", "1105437286");
}

std::string qqAppKey() {
    return kit::Settings::shared().get("share.qq.appKey", "Kq0ZgU7zDp6MzF1c");
}

std::string shareWebUrl() {
    return kit::Settings::shared().get("share.webUrl", "https://www.jorvista.cn/");
}

}  // namespace IWConfig
