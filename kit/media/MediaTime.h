#pragma once
#include <cmath>
#include <limits>

namespace kit {

// A point or span on a movie's time line, in seconds. NaN stands for "not known yet", as the
// platform's invalid time did; code that divides by a duration checks for it.
using MediaSeconds = double;

inline constexpr MediaSeconds kUnknownTime = std::numeric_limits<double>::quiet_NaN();

// One loaded stretch of the time line.
struct MediaTimeRange {
    MediaSeconds start = 0;
    MediaSeconds duration = 0;
    MediaSeconds end() const { return start + duration; }
};

}  // namespace kit
