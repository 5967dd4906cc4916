#pragma once
// The process's resident memory, as the benchmarks that weigh memory read it.
#include <cstring>
#include <fstream>
#include <string>

namespace jvbench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1 when it is not there.
inline long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

// Starts a fresh peak: the high-water mark drops to the present resident size. False where the
// kernel does not let the process do so (the peaks read after it would then mean nothing).
inline bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace jvbench
