/*
 * Digests optional text with MD5 and returns it as hex; absent text counts as empty.
 */
#include "storage/IWCryptoUtils.h"

#include "kit/base/Digest.h"

std::string IWCryptoUtils::md5String(const std::optional<std::string>& text) {
    return kit::toHex(kit::md5(text.value_or(std::string())));
}
