#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kit {

// Memory for arrays of many megabytes that are read all over (indexes, tables by number).
// With ordinary pages every few kilobytes of such an array cost a translation of their own,
// and reads scattered over a hundred megabytes miss those translations nearly every time;
// huge pages of 2 MiB cover the same array with a few hundred.
//
// A block of at least kLargeArrayBytes is mapped on its own, aligned to 2 MiB, and the system is
// asked to back it with huge pages; where it declines (no such pages, or not for this process),
// the block is used with ordinary pages all the same. Smaller blocks come from std::allocator.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
inline constexpr std::size_t kLargeArrayBytes = kHugePageBytes;

// `bytes` (at least kLargeArrayBytes) rounded up to whole huge pages, aligned to kHugePageBytes
// and zeroed; throws std::bad_alloc when the system has no room. `advice` is the madvise() hint
// asked for; a hint the system refuses leaves the block as it is.
void* allocateLargeBlock(std::size_t bytes, int advice);
void* allocateLargeBlock(std::size_t bytes);  // advising huge pages
void deallocateLargeBlock(void* block, std::size_t bytes);

template <class T>
class LargeArrayAllocator {
public:
    using value_type = T;

    LargeArrayAllocator() noexcept = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > max_size()) throw std::bad_array_new_length();
        if (!isLarge(n)) return std::allocator<T>().allocate(n);
        static_assert(alignof(T) <= kHugePageBytes);
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!isLarge(n)) return std::allocator<T>().deallocate(p, n);
        deallocateLargeBlock(p, n * sizeof(T));
    }
    static constexpr std::size_t max_size() noexcept {
        return static_cast<std::size_t>(-1) / 2 / sizeof(T);
    }

    template <class U>
    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator<U>&) noexcept {
        return true;
    }

private:
    static constexpr bool isLarge(std::size_t n) noexcept {
        return n * sizeof(T) >= kLargeArrayBytes;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace kit
