#include "kit/base/LargeArray.h"

#include <sys/mman.h>

#include <cstdint>

namespace kit {

namespace {

std::size_t wholePages(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes, int advice) {
    if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    const std::size_t size = wholePages(bytes);
    // The system aligns a mapping only to its small pages: map one huge page more and give
    // back what lies before and after the aligned block.
    const std::size_t mapped = size + kHugePageBytes;
    void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start) munmap(at, aligned - start);
    const std::size_t after = start + mapped - (aligned + size);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + size), after);
    auto* block = reinterpret_cast<void*>(aligned);
    // Only a hint: a system without huge pages for this process refuses it, and the block
    // serves with ordinary pages.
    (void)madvise(block, size, advice);
    return block;
}

void* allocateLargeBlock(std::size_t bytes) {
    return allocateLargeBlock(bytes, MADV_HUGEPAGE);
}

void deallocateLargeBlock(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, wholePages(bytes));
}

}  // namespace kit
