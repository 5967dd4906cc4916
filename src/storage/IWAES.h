#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// AES-128 in ECB mode: every 16-byte block on its own, no IV, no padding of its own. The disk
// cache uses it for its encrypted entries, which hold nothing secret.
class IWAES {
public:
    using Data = std::vector<uint8_t>;

    static IWAES initWithData16Key(const Data& key16);
    static IWAES initWithStr32Key(const std::string& hex32);
    static IWAES initWithData32Key(const Data& key32);

    // Lengths that are not a multiple of 16 come only from damaged files: the whole blocks are
    // processed and the trailing bytes are passed through unchanged, so callers never fail on them.
    Data aesEncryptData(const Data& plain) const;
    Data aesDecryptData(const Data& cipher) const;

    static Data dataChangeFromStr(const std::string& hex);  // first 32 hex digits -> 16 bytes
    static std::string strChangeFromData(const Data& data16);
    static std::string str32FromData16(const Data& data16);
    static Data data16ZipFromData32(const Data& data32);

    // The expanded key of the standard key schedule: 11 round keys of 16 bytes.
    const std::array<uint8_t, 176>& gExpKey() const { return expKey_; }

private:
    explicit IWAES(const Data& key16);
    Data run(const Data& input, bool encrypt) const;

    std::array<uint8_t, 16> key_{};
    std::array<uint8_t, 176> expKey_{};
};
