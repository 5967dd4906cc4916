#include "kit/base/LargeArray.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using kit::kHugePageBytes;
using kit::kLargeArrayBytes;
using kit::LargeArrayAllocator;
using kit::LargeVector;

bool alignedToHugePage(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % kHugePageBytes == 0;
}

// The system's mode for huge pages: "always", "madvise" or "never" (empty where unknown).
std::string hugePageMode() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    const auto open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

// The value of `field` (e.g. "THPeligible") of the mapping of this process holding `p`.
std::optional<long> mappingField(const void* p, const std::string& field) {
    std::ifstream in("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 &&
            line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind(field + ":", 0) == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            long v = 0;
            if (value >> v) return v;
        }
    }
    return std::nullopt;
}

TEST(LargeArray, LargeBlocksAreAlignedWholeAndZeroedWhateverTheHint) {
    struct Case {
        std::size_t bytes;
        int advice;
    };
    // A hint of -1 is one every system refuses: the block must serve all the same.
    for (const Case c :
         {Case{kLargeArrayBytes, MADV_HUGEPAGE}, Case{kLargeArrayBytes + 1, MADV_HUGEPAGE},
          Case{5 * kHugePageBytes - 8, MADV_HUGEPAGE}, Case{kLargeArrayBytes, -1},
          Case{3 * kHugePageBytes + 100, -1}}) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, advice " << c.advice);
        auto* block = static_cast<unsigned char*>(kit::allocateLargeBlock(c.bytes, c.advice));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(alignedToHugePage(block));
        // Every byte asked for is there, starts at zero and keeps what is written to it.
        for (std::size_t i = 0; i < c.bytes; i += 4093)
            ASSERT_EQ(block[i], 0) << i;
        EXPECT_EQ(block[c.bytes - 1], 0);
        for (std::size_t i = 0; i < c.bytes; i += 4093)
            block[i] = static_cast<unsigned char>(i * 7 + 1);
        block[c.bytes - 1] = 0xA5;
        for (std::size_t i = 0; i < c.bytes - 1; i += 4093)
            ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7 + 1)) << i;
        EXPECT_EQ(block[c.bytes - 1], 0xA5);
        kit::deallocateLargeBlock(block, c.bytes);
    }
    kit::deallocateLargeBlock(nullptr, kLargeArrayBytes);
}

TEST(LargeArray, TheHugePageHintReachesTheSystem) {
    const std::string mode = hugePageMode();
    if (mode != "madvise" && mode != "always")
        GTEST_SKIP() << "huge pages are '" << mode << "' here";
    const std::size_t bytes = 4 * kHugePageBytes;
    void* advised = kit::allocateLargeBlock(bytes);
    EXPECT_EQ(mappingField(advised, "THPeligible"), 1);
    if (mode == "madvise") {
        // Without the hint the system keeps the block on ordinary pages.
        void* plain = kit::allocateLargeBlock(bytes, -1);
        EXPECT_EQ(mappingField(plain, "THPeligible"), 0);
        kit::deallocateLargeBlock(plain, bytes);
    }
    kit::deallocateLargeBlock(advised, bytes);
}

TEST(LargeArray, AllocatorServesEverySizeWithTheElementsAlignment) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    LargeArrayAllocator<Wide> wide;
    LargeArrayAllocator<std::uint32_t> narrow;
    // Zero, small, just below and at the threshold, and far above it.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, kLargeArrayBytes / 64 - 1,
                          kLargeArrayBytes / 64, 3 * kLargeArrayBytes / 64 + 5}) {
        SCOPED_TRACE(n);
        Wide* p = wide.allocate(n);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(Wide), 0u);
        if (n * sizeof(Wide) >= kLargeArrayBytes) {
            EXPECT_TRUE(alignedToHugePage(p));
        }
        if (n > 0) {
            std::memset(p, 0x5A, n * sizeof(Wide));
            EXPECT_EQ(p[n - 1].bytes[63], 0x5A);
        }
        wide.deallocate(p, n);
    }
    std::uint32_t* q = narrow.allocate(kLargeArrayBytes / 4);
    EXPECT_TRUE(alignedToHugePage(q));
    narrow.deallocate(q, kLargeArrayBytes / 4);
    EXPECT_THROW((void)narrow.allocate(narrow.max_size() + 1), std::bad_array_new_length);
    EXPECT_TRUE(wide == LargeArrayAllocator<std::uint32_t>(wide));
}

// Counts its living copies, so that a vector that moves its elements between small and large
// blocks shows it neither loses nor doubles any.
struct Counted {
    static inline long alive = 0;
    explicit Counted(std::uint64_t v) : value(v) { ++alive; }
    Counted(const Counted& other) : value(other.value) { ++alive; }
    Counted(Counted&& other) noexcept : value(other.value) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
    std::uint64_t value;
    char pad[24] = {};
};

TEST(LargeArray, VectorKeepsItsElementsAcrossTheThreshold) {
    const std::size_t large = 2 * kLargeArrayBytes / sizeof(Counted) + 3;
    {
        LargeVector<Counted> v;
        EXPECT_TRUE(v.empty());
        // Grows from small blocks into large ones one element at a time.
        for (std::size_t i = 0; i < large; ++i)
            v.emplace_back(i * 3);
        EXPECT_EQ(Counted::alive, static_cast<long>(large));
        EXPECT_TRUE(alignedToHugePage(v.data()));
        for (std::size_t i = 0; i < large; i += 97)
            ASSERT_EQ(v[i].value, i * 3) << i;
        EXPECT_EQ(v.back().value, (large - 1) * 3);
        // And back below it.
        v.resize(10, Counted(0));
        v.shrink_to_fit();
        EXPECT_EQ(Counted::alive, 10);
        for (std::size_t i = 0; i < 10; ++i)
            EXPECT_EQ(v[i].value, i * 3);
        LargeVector<Counted> copy(large, Counted(7));
        EXPECT_EQ(Counted::alive, static_cast<long>(10 + large));
        v = copy;
        EXPECT_EQ(v.size(), large);
        EXPECT_EQ(v[large / 2].value, 7u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
