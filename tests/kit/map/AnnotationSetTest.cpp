/*
 * Checks AnnotationSet against std::unordered_set over a long random mix of inserts and erases,
 * and checks how an empty set behaves. The addresses are carved from a char buffer at a chosen
 * stride and never dereferenced, so no real annotations are needed.
 */
#include "kit/map/AnnotationSet.h"

#include <random>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Addresses only: the set never looks at what they point to.
std::vector<const kit::Annotation*> addresses(std::vector<char>& storage, std::size_t stride) {
    std::vector<const kit::Annotation*> out;
    // Keeps each address that has a full stride after it, so 3000 strides of storage give exactly
    // 3000 addresses.
    for (std::size_t i = 0; i + stride <= storage.size(); i += stride)
        out.push_back(reinterpret_cast<const kit::Annotation*>(&storage[i]));
    return out;
}

// Random adds and drops, against the standard set, with addresses close together and far
// apart, growing the table and wrapping probes around its end.
TEST(AnnotationSet, AgreesWithAStandardSet) {
    struct Case {
        const char* name;
        std::size_t stride;
        std::size_t reserve;
    };
    // Stride 8 puts addresses 8 bytes apart and 4096 puts them a page apart; the third case
    // reserves 5000 slots before any insert.
    const Case cases[] = {{"packed", 8, 0}, {"spread", 4096, 0}, {"reserved", 48, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> storage(c.stride * 3000);
        const auto pool = addresses(storage, c.stride);
        kit::AnnotationSet set;
        set.reserve(c.reserve);
        std::unordered_set<const kit::Annotation*> want;
        // The seed is fixed, so a failure repeats; two steps in three insert, so the set keeps
        // filling.
        std::mt19937_64 rng(7);
        for (int step = 0; step < 40000; ++step) {
            const auto* a = pool[rng() % pool.size()];
            switch (rng() % 3) {
                case 0:
                case 1:
                    ASSERT_EQ(set.insert(a), want.insert(a).second);
                    break;
                default:
                    set.erase(a);
                    want.erase(a);
            }
            // A full membership sweep runs every 997 steps, while size is checked on every step.
            if (step % 997 == 0) {
                for (const auto* p : pool)
                    ASSERT_EQ(set.contains(p), want.count(p) == 1);
            }
            ASSERT_EQ(set.size(), want.size());
        }
        // After clear, an address the set held is gone and can be inserted again.
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_FALSE(set.contains(pool[0]));
        EXPECT_TRUE(set.insert(pool[0]));
    }
}

TEST(AnnotationSet, EmptySetHoldsNothing) {
    kit::AnnotationSet set;
    char c = 0;
    const auto* a = reinterpret_cast<const kit::Annotation*>(&c);
    EXPECT_FALSE(set.contains(a));
    set.erase(a);
    EXPECT_EQ(set.size(), 0u);
    set.clear();
    EXPECT_TRUE(set.insert(a));
    EXPECT_FALSE(set.insert(a));
}

}  // namespace
