/*
 * Appends a non-empty key to the primary media host, read on each call; a host that cannot be
 * parsed gives nullopt.
 */
#include "net/IWMediaUrl.h"

#include "config/IWConfig.h"

std::optional<kit::Url> IWPrimaryMediaUrl(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    auto root = kit::Url::parse(IWConfig::primaryMediaHost());
    if (!root) return std::nullopt;
    return root->appendingPathComponent(*key);
}
