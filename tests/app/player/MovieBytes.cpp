/*
 * Zeroes the 4-byte size field of the last top-level box, after checking that it is mdat and ends
 * the file. With no boxes, the movie is returned unchanged.
 */
#include "MovieBytes.h"

#include <gtest/gtest.h>

#include "tests/support/FragmentedMovie.h"

namespace jvtest {

std::string withMediaDataToTheEnd(std::string movie) {
    const auto boxes = topLevelBoxes(movie);
    EXPECT_FALSE(boxes.empty());
    if (boxes.empty()) return movie;
    EXPECT_EQ(boxes.back().end, movie.size());
    EXPECT_EQ(boxes.back().type, "mdat");
    movie.replace(boxes.back().start, 4, std::string(4, '\0'));
    return movie;
}

}  // namespace jvtest
