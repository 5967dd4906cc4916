#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The box reader's own helpers, shared by the movie box and the movie fragment readers: big-endian
// numbers and box headers read out of a buffer without ever trusting a size.
namespace kit::mp4 {

inline uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t be64(const unsigned char* p) {
    return (uint64_t(be32(p)) << 32) | be32(p + 4);
}
inline const unsigned char* bytesAt(std::string_view bytes, uint64_t at) {
    return reinterpret_cast<const unsigned char*>(bytes.data() + at);
}

struct Box {
    std::string type;
    uint64_t start = 0;    // of the header
    uint64_t payload = 0;  // first byte after the header
    uint64_t end = 0;
};

// The header of the box at `from` in [from, limit) of a buffer that starts at file offset
// `base`; nullopt when it does not fit. A size of 0 (the box runs to the end of its container)
// is taken only where allowed: it cannot say where a cut file ends.
inline std::optional<Box> boxAt(std::string_view bytes, uint64_t base, uint64_t from,
                                uint64_t limit, bool sizeZeroAllowed) {
    if (from > limit || limit - from < 8) return std::nullopt;
    const unsigned char* p = bytesAt(bytes, from - base);
    uint64_t size = be32(p);
    Box box{std::string(reinterpret_cast<const char*>(p + 4), 4), from, from + 8, 0};
    if (size == 1) {
        if (limit - from < 16) return std::nullopt;
        size = be64(p + 8);
        box.payload = from + 16;
    } else if (size == 0) {
        if (!sizeZeroAllowed) return std::nullopt;
        size = limit - from;
    }
    if (size < box.payload - from || size > limit - from) return std::nullopt;
    box.end = from + size;
    return box;
}

// Every child box of [from, to), in order; nullopt when one does not fit.
inline std::optional<std::vector<Box>> childBoxes(std::string_view bytes, uint64_t base,
                                                  uint64_t from, uint64_t to) {
    std::vector<Box> out;
    while (from < to) {
        auto box = boxAt(bytes, base, from, to, true);
        if (!box) return std::nullopt;
        out.push_back(*box);
        from = box->end;
    }
    return out;
}

inline std::optional<Box> firstBox(const std::vector<Box>& boxes, std::string_view type) {
    for (const auto& b : boxes)
        if (b.type == type) return b;
    return std::nullopt;
}

// a + b, held at the largest value instead of wrapping.
inline uint64_t addClamped(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline uint64_t mulClamped(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

}  // namespace kit::mp4
