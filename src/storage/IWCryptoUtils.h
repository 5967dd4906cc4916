#pragma once
#include <optional>
#include <string>

class IWCryptoUtils {
public:
    // MD5 of the text's UTF-8 bytes as 32 lowercase hex digits; names cache files and makes
    // unique keys. An absent text is digested as the empty text.
    static std::string md5String(const std::optional<std::string>& text);
};
