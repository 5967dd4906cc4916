#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class Annotation;

// The annotations a map holds, told apart by identity: a set of addresses in one flat table
// (open addressing, linear probing), so that adding or dropping ten thousand pins at a zoom
// change costs no allocation per pin.
class AnnotationSet {
public:
    // Makes room for `count` entries without growing again.
    void reserve(std::size_t count) {
        if (count * 2 > slots_.size()) rehash(count * 2);
    }
    // False when it was there already.
    bool insert(const Annotation* a) {
        reserve(size_ + 1);
        std::size_t i = home(a);
        for (; slots_[i] != nullptr; i = next(i)) {
            if (slots_[i] == a) return false;
        }
        slots_[i] = a;
        ++size_;
        return true;
    }
    bool contains(const Annotation* a) const {
        if (slots_.empty()) return false;
        for (std::size_t i = home(a); slots_[i] != nullptr; i = next(i)) {
            if (slots_[i] == a) return true;
        }
        return false;
    }
    void erase(const Annotation* a) {
        if (slots_.empty()) return;
        std::size_t i = home(a);
        for (; slots_[i] != a; i = next(i)) {
            if (slots_[i] == nullptr) return;
        }
        // Moves back the entries after the hole that probing could no longer reach.
        for (std::size_t j = next(i);; j = next(j)) {
            if (slots_[j] == nullptr) break;
            const std::size_t want = home(slots_[j]);
            const bool between = i <= j ? (i < want && want <= j) : (i < want || want <= j);
            if (!between) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = nullptr;
        --size_;
    }
    void clear() {
        if (size_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), nullptr);
        size_ = 0;
    }
    std::size_t size() const { return size_; }

private:
    std::size_t home(const Annotation* a) const {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
    void rehash(std::size_t want) {
        std::size_t size = 16;
        while (size < want)
            size *= 2;
        std::vector<const Annotation*> old(size, nullptr);
        old.swap(slots_);
        size_ = 0;
        for (const Annotation* a : old) {
            if (a != nullptr) {
                std::size_t i = home(a);
                while (slots_[i] != nullptr)
                    i = next(i);
                slots_[i] = a;
                ++size_;
            }
        }
    }

    std::vector<const Annotation*> slots_;
    std::size_t size_ = 0;
};

}  // namespace kit
