#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Randomness for keys, nonces and names from the operating system's CSPRNG (getrandom).
// A failing generator is not something to carry on from with weaker bytes: the process stops
// with a message instead.
class Random {
public:
    static void fill(void* data, size_t size);
    static std::vector<uint8_t> bytes(size_t count);
    // Uniform in [0, bound), without modulo bias; bound 0 gives 0.
    static uint64_t uniform(uint64_t bound);
    // 2 * byteCount lowercase hexadecimal digits.
    static std::string hex(size_t byteCount);
};

}  // namespace kit
