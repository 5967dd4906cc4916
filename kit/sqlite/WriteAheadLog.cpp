#include "kit/sqlite/WriteAheadLog.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace kit {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kLogHeaderSize = 32;
constexpr size_t kFrameHeaderSize = 24;
constexpr uint32_t kLogFormatVersion = 3007000;
// The low bit of the magic number says in which byte order the checksums read their words.
constexpr uint32_t kLogMagic = 0x377f0682;

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t littleEndian32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

// The log's running checksum: two sums over the data taken as pairs of 32-bit words.
struct Checksum {
    bool bigEndianWords = false;
    uint32_t s0 = 0;
    uint32_t s1 = 0;

    void add(const unsigned char* data, size_t size) {
        for (size_t i = 0; i + 8 <= size; i += 8) {
            const uint32_t x0 = bigEndianWords ? bigEndian32(data + i) : littleEndian32(data + i);
            const uint32_t x1 =
                bigEndianWords ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4);
            s0 += x0 + s1;
            s1 += x1 + s0;
        }
    }
    bool matches(const unsigned char* stored) const {
        return bigEndian32(stored) == s0 && bigEndian32(stored + 4) == s1;
    }
};

bool validPageSize(uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The file's first page; nullopt when the file is shorter or its header names no page size.
std::optional<Bytes> firstPage(const std::filesystem::path& database) {
    std::ifstream in(database, std::ios::binary);
    Bytes header(100);
    if (!in.read(reinterpret_cast<char*>(header.data()), 100)) return std::nullopt;
    uint32_t size = (uint32_t{header[16]} << 8) | header[17];
    if (size == 1) size = 65536;
    if (!validPageSize(size)) return std::nullopt;
    Bytes page(size);
    std::memcpy(page.data(), header.data(), header.size());
    if (!in.read(reinterpret_cast<char*>(page.data() + 100), size - 100)) return std::nullopt;
    return page;
}

// Equal but for what SQLite rewrites each time it writes the first page: the change counter
// (bytes 24-27), the counter the version number is valid for (92-95) and that number (96-99).
bool samePageOne(const Bytes& a, const unsigned char* b) {
    auto same = [&](size_t from, size_t to) {
        return std::memcmp(a.data() + from, b + from, to - from) == 0;
    };
    return same(0, 24) && same(28, 92) && same(100, a.size());
}

}  // namespace

LogOrigin writeAheadLogOrigin(const std::filesystem::path& path) {
    std::error_code ec;
    auto database = std::filesystem::canonical(path, ec);
    if (ec) database = path;
    std::ifstream log(database.string() + "-wal", std::ios::binary);
    if (!log) return LogOrigin::None;
    unsigned char header[kLogHeaderSize];
    if (!log.read(reinterpret_cast<char*>(header), kLogHeaderSize)) return LogOrigin::None;
    const uint32_t magic = bigEndian32(header);
    const uint32_t pageSize = bigEndian32(header + 8);
    // SQLite passes over a log without its magic number, with an impossible page size or whose
    // header checksum fails, as if there were none; one that passes all that but is of another
    // format version makes it refuse to open the file.
    if ((magic & ~1u) != kLogMagic || !validPageSize(pageSize)) return LogOrigin::None;
    Checksum sum{.bigEndianWords = (magic & 1u) != 0};
    sum.add(header, 24);
    if (!sum.matches(header + 24)) return LogOrigin::None;
    if (bigEndian32(header + 4) != kLogFormatVersion) return LogOrigin::Refused;

    const auto filePage = firstPage(database);
    bool anyCommit = false;
    bool matchSinceCommit = false;
    bool matchCommitted = false;
    Bytes frame(kFrameHeaderSize + pageSize);
    for (;;) {
        if (!log.read(reinterpret_cast<char*>(frame.data()),
                      static_cast<std::streamsize>(frame.size())))
            break;
        const uint32_t pageNumber = bigEndian32(frame.data());
        if (pageNumber == 0 || std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
        sum.add(frame.data(), 8);
        sum.add(frame.data() + kFrameHeaderSize, pageSize);
        if (!sum.matches(frame.data() + 16)) break;
        if (pageNumber == 1 && filePage && filePage->size() == pageSize &&
            samePageOne(*filePage, frame.data() + kFrameHeaderSize))
            matchSinceCommit = true;
        if (bigEndian32(frame.data() + 4) != 0) {  // the frame that ends a commit
            anyCommit = true;
            matchCommitted = matchCommitted || matchSinceCommit;
            matchSinceCommit = false;
        }
    }
    if (!anyCommit) return LogOrigin::None;
    return matchCommitted ? LogOrigin::ThisFile : LogOrigin::Elsewhere;
}

}  // namespace kit
