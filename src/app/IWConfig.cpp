/*
 * Each accessor reads one kit::Settings key and falls back to the default written beside it when
 * the key is unset.
 */
#include "app/IWConfig.h"

#include "kit/base/Settings.h"

namespace IWConfig {

std::string diskCacheAesKey() {
    return kit::Settings::shared().get("cache.aesKey", "3A698556F7351E29AA3BA19737F2C536");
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

}  // namespace IWConfig
