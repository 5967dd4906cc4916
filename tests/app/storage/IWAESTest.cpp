/*
 * Checks the block cipher against known single-block vectors, its key schedule, that blocks are
 * enciphered one by one with the length kept, and the key text helpers. The hex helper turns
 * vector text into bytes for every comparison.
 */
#include "storage/IWAES.h"

#include <gtest/gtest.h>

namespace {

// Reads two hex digits per byte; an odd trailing digit is dropped, and a non-hex pair makes
// std::stoi throw.
IWAES::Data hex(const std::string& h) {
    IWAES::Data d;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        d.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return d;
}

TEST(IWAES, SingleBlocksMatchTheStandardVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto aes = IWAES::initWithStr32Key(c.key);
        EXPECT_EQ(aes.aesEncryptData(hex(c.plain)), hex(c.cipher));
        EXPECT_EQ(aes.aesDecryptData(hex(c.cipher)), hex(c.plain));
    }
}

TEST(IWAES, KeyScheduleEndsInTheStandardLastRoundKey) {
    // Uppercase key text must give the same key as the lowercase text below.
    auto aes = IWAES::initWithStr32Key("2B7E151628AED2A6ABF7158809CF4F3C");
    // The expanded key starts with the key itself, then the first round key follows, and its last
    // 16 bytes are the final round key.
    const auto& k = aes.gExpKey();
    EXPECT_EQ(IWAES::Data(k.begin(), k.begin() + 16), hex("2b7e151628aed2a6abf7158809cf4f3c"));
    EXPECT_EQ(IWAES::Data(k.begin() + 16, k.begin() + 32), hex("a0fafe1788542cb123a339392a6c7605"));
    EXPECT_EQ(IWAES::Data(k.end() - 16, k.end()), hex("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

TEST(IWAES, BlocksAreIndependentAndLengthIsKept) {
    auto aes = IWAES::initWithStr32Key("000102030405060708090a0b0c0d0e0f");
    IWAES::Data two = hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    auto enc = aes.aesEncryptData(two);
    ASSERT_EQ(enc.size(), 32u);
    // Two equal plain blocks give two equal cipher blocks, so no block depends on the one before
    // it.
    EXPECT_EQ(IWAES::Data(enc.begin(), enc.begin() + 16), IWAES::Data(enc.begin() + 16, enc.end()));
    EXPECT_EQ(aes.aesDecryptData(enc), two);
    // Empty input gives empty output rather than a padding block.
    EXPECT_TRUE(aes.aesEncryptData({}).empty());

    // A damaged file may end in a partial block: whole blocks decipher, the tail is left alone.
    IWAES::Data damaged = enc;
    // One extra byte makes a 33-byte input that is not a whole number of blocks.
    damaged.push_back(0xAB);
    auto dec = aes.aesDecryptData(damaged);
    ASSERT_EQ(dec.size(), 33u);
    EXPECT_EQ(IWAES::Data(dec.begin(), dec.begin() + 32), two);
    EXPECT_EQ(dec[32], 0xAB);
}

TEST(IWAES, KeyTextHelpers) {
    EXPECT_EQ(
        IWAES::strChangeFromData(IWAES::dataChangeFromStr("00a1b2c3d4e5f60718293a4b5c6d7e8f")),
        "00A1B2C3D4E5F60718293A4B5C6D7E8F");
    EXPECT_EQ(IWAES::str32FromData16(hex("ffeeddccbbaa99887766554433221100")),
              "FFEEDDCCBBAA99887766554433221100");
    IWAES::Data thirtyTwo;
    for (int i = 0; i < 16; ++i) {
        thirtyTwo.push_back(static_cast<uint8_t>(i * 10));
        thirtyTwo.push_back(static_cast<uint8_t>(i * 3));
    }
    // The expected byte i is i*7, the sum of the pair i*10 and i*3; the largest, 195, still fits
    // in a byte.
    auto zipped = IWAES::data16ZipFromData32(thirtyTwo);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zipped[i], i * 7) << i;
    // The 32-byte key form is the zipped 16-byte key.
    IWAES::Data block = hex("00112233445566778899aabbccddeeff");
    EXPECT_EQ(IWAES::initWithData32Key(thirtyTwo).aesEncryptData(block),
              IWAES::initWithData16Key(zipped).aesEncryptData(block));
}

}  // namespace
