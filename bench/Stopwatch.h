#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Real time for benchmarks that time whole app roads themselves, and the median that keeps one
// slow round (a busy machine) from deciding a figure.
inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
