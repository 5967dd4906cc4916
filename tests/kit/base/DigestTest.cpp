/*
 * Checks kit::md5 against fixed digest vectors, and checks the text that kit::toHex writes. Every
 * digest is compared in its hex form, so the md5 cases can only pass if toHex is also right.
 */
#include "kit/base/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Digest, Md5MatchesTheReferenceVectors) {
    struct Case {
        std::string input;
        const char* want;
    };
    // The last input is built with an explicit length of 3, so the NUL byte in the middle is
    // hashed. A C-string length would have stopped before it.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(kit::toHex(kit::md5(c.input)), c.want);
    }
}

TEST(Digest, HexIsLowercaseTwoDigitsPerByteFirstByteFirst) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(kit::toHex(bytes), "000fa0ff");
    EXPECT_EQ(kit::toHex({}), "");
}

}  // namespace
