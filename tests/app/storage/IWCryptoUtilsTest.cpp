/*
 * Checks md5String against known digests: 32 lowercase hex digits over the text's UTF-8 bytes,
 * with an absent text hashing the same as the empty string.
 */
#include "storage/IWCryptoUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(IWCryptoUtils, Md5StringIsLowercaseHexOfTheUtf8Bytes) {
    struct Case {
        std::optional<std::string> text;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, "d41d8cd98f00b204e9800998ecf8427e"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"中文 show", "1fdd18731dee98e042b18cc2f4270dc1"},
    };
    for (const auto& c : cases) {
        // Absent text is labelled by name so that a failure trace still shows which case it was.
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(IWCryptoUtils::md5String(c.text), c.want);
    }
}

}  // namespace
