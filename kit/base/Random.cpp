#include "kit/base/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

// Straight from the kernel: a generator of OpenSSL's would keep state in every worker thread that
// draws, which outlives the thread's last task until the process ends.
void Random::fill(void* data, size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "kit::Random: the system random generator failed (%s)\n",
                         std::strerror(errno));
            std::abort();
        }
        out += got;
        size -= static_cast<size_t>(got);
    }
}

std::vector<uint8_t> Random::bytes(size_t count) {
    std::vector<uint8_t> out(count);
    if (count > 0) fill(out.data(), count);
    return out;
}

uint64_t Random::uniform(uint64_t bound) {
    if (bound <= 1) return 0;
    // Draws below 2^64 mod bound would make the low results more likely; they are drawn again.
    const uint64_t rejectBelow = (0 - bound) % bound;
    uint64_t x;
    do {
        fill(&x, sizeof x);
    } while (x < rejectBelow);
    return x % bound;
}

std::string Random::hex(size_t byteCount) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(byteCount * 2);
    for (uint8_t b : bytes(byteCount)) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

}  // namespace kit
