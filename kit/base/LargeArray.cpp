#include "kit/base/LargeArray.h"

#include <sys/mman.h>

#include <cstdint>
#include <deque>
#include <mutex>

namespace kit {

namespace {

std::size_t wholePages(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

struct KeptBlock {
    void* block;
    std::size_t size;  // whole huge pages
};

// The blocks given back, the latest last.
struct Kept {
    std::mutex lock;
    std::deque<KeptBlock> blocks;
    std::size_t bytes = 0;
};

Kept& kept() {
    // Never destroyed: a static array may give its block back while the process ends.
    static Kept* kept = new Kept;
    return *kept;
}

}  // namespace

void* mapLargeBlock(std::size_t bytes, int advice) {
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

void unmapLargeBlock(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, wholePages(bytes));
}

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    const std::size_t size = wholePages(bytes);
    {
        Kept& k = kept();
        std::lock_guard<std::mutex> hold(k.lock);
        // The smallest block that is large enough, the latest of those, so that a large one
        // stays for a large request; what it has beyond the request goes back to the system,
        // so that the block is then exactly what its size says.
        auto best = k.blocks.end();
        for (auto it = k.blocks.begin(); it != k.blocks.end(); ++it) {
            if (it->size >= size && (best == k.blocks.end() || it->size <= best->size)) best = it;
        }
        if (best != k.blocks.end()) {
            const KeptBlock found = *best;
            k.blocks.erase(best);
            k.bytes -= found.size;
            if (found.size > size)
                munmap(static_cast<char*>(found.block) + size, found.size - size);
            return found.block;
        }
    }
    return mapLargeBlock(bytes, MADV_HUGEPAGE);
}

void deallocateLargeBlock(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    const std::size_t size = wholePages(bytes);
    if (size > kKeptLargeBytes) return unmapLargeBlock(block, bytes);
    // Its pages stay with the block only until the system needs them.
    (void)madvise(block, size, MADV_FREE);
    std::deque<KeptBlock> dropped;
    {
        Kept& k = kept();
        std::lock_guard<std::mutex> hold(k.lock);
        k.blocks.push_back({block, size});
        k.bytes += size;
        while (k.bytes > kKeptLargeBytes) {
            dropped.push_back(k.blocks.front());
            k.bytes -= k.blocks.front().size;
            k.blocks.pop_front();
        }
    }
    for (const KeptBlock& b : dropped)
        munmap(b.block, b.size);
}

std::size_t keptLargeBytes() {
    Kept& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.bytes;
}

}  // namespace kit
