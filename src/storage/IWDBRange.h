#pragma once
#include <cstdint>
#include <limits>

// Which rows of a query to return: skip `location` rows, then at most `length`.
// all() (location 0, every bit of length set) means no limit.
struct IWDBRange {
    uint64_t location = 0;
    uint64_t length = std::numeric_limits<uint64_t>::max();

    static constexpr IWDBRange all() { return {}; }
    bool operator==(const IWDBRange&) const = default;
};
