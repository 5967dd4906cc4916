#include "kit/base/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using kit::Random;

TEST(Random, FillsExactlyTheSizeAsked) {
    for (size_t size : {0, 1, 15, 16, 33, 4096}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Random::bytes(size).size(), size);
        const std::string hex = Random::hex(size);
        EXPECT_EQ(hex.size(), 2 * size);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    // Every byte value turns up in a large buffer, so no stretch of it is left unwritten or
    // stuck; and two draws never repeat.
    const auto big = Random::bytes(200000);
    std::array<int, 256> counts{};
    for (uint8_t b : big)
        ++counts[b];
    for (int v = 0; v < 256; ++v)
        EXPECT_GT(counts[v], 0) << "byte value " << v << " never drawn";
    std::vector<uint8_t> tail(big.end() - 32, big.end());
    EXPECT_NE(tail, std::vector<uint8_t>(32, 0));
    EXPECT_NE(Random::hex(32), Random::hex(32));
}

TEST(Random, UniformStaysBelowItsBoundAndReachesEveryValue) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    for (uint64_t bound : {uint64_t{0}, uint64_t{1}}) {
        EXPECT_EQ(Random::uniform(bound), 0u);
    }
    for (uint64_t bound : {uint64_t{2}, uint64_t{7}, uint64_t{1000}, (max / 2) + 2, max}) {
        SCOPED_TRACE(bound);
        for (int i = 0; i < 2000; ++i)
            ASSERT_LT(Random::uniform(bound), bound);
    }
    std::set<uint64_t> seen;
    for (int i = 0; i < 2000 && seen.size() < 7; ++i)
        seen.insert(Random::uniform(7));
    EXPECT_EQ(seen.size(), 7u);
}

TEST(Random, UniformHasNoModuloBias) {
    // With a bound of two thirds of 2^64, reducing a raw draw modulo the bound would make the
    // lower half of the range come up two times in three instead of one in two.
    const uint64_t bound = 0xAAAAAAAAAAAAAAAAull;
    const int draws = 4000;
    int lowerHalf = 0;
    for (int i = 0; i < draws; ++i) {
        if (Random::uniform(bound) < bound / 2) ++lowerHalf;
    }
    // Six standard deviations either side of one half: never fails by chance, always catches 2/3.
    const double share = static_cast<double>(lowerHalf) / draws;
    EXPECT_GT(share, 0.45);
    EXPECT_LT(share, 0.55);

    // Small bounds come out evenly too.
    std::array<int, 3> thirds{};
    for (int i = 0; i < 6000; ++i)
        ++thirds[Random::uniform(3)];
    for (int count : thirds) {
        EXPECT_GT(count, 1780);  // 2000 +- 6 standard deviations
        EXPECT_LT(count, 2220);
    }
}

}  // namespace
