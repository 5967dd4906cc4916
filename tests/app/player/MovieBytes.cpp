#include "MovieBytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace jvtest {

std::string withMediaDataToTheEnd(std::string movie) {
    uint64_t at = 0, last = 0;
    while (at + 8 <= movie.size()) {
        auto* p = reinterpret_cast<const unsigned char*>(movie.data() + at);
        const uint64_t size = (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) |
                              (uint64_t{p[2]} << 8) | uint64_t{p[3]};
        if (size < 8) break;
        last = at;
        at += size;
    }
    EXPECT_EQ(at, movie.size());
    EXPECT_EQ(movie.substr(last + 4, 4), "mdat");
    movie.replace(last, 4, std::string(4, '\0'));
    return movie;
}

}  // namespace jvtest
