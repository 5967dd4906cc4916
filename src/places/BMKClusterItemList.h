#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "places/BMKClusterItem.h"

// The members of one cluster: an ordered list of shared items, used like a vector. A clustering
// makes many thousands of clusters, most of one or two members; rather than each list holding
// storage of its own, the clustering lends every list of one result its room in one block, and
// a list moves to storage of its own only when it outgrows that room, is copied or is moved.
class BMKClusterItemList {
public:
    using value_type = std::shared_ptr<BMKClusterItem>;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    using size_type = std::size_t;

    BMKClusterItemList() = default;
    BMKClusterItemList(const BMKClusterItemList& other) { assignFrom(other.begin(), other.size()); }
    BMKClusterItemList(BMKClusterItemList&& other) { take(other); }
    BMKClusterItemList& operator=(const BMKClusterItemList& other) {
        if (this != &other) {
            BMKClusterItemList copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    BMKClusterItemList& operator=(BMKClusterItemList&& other) {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~BMKClusterItemList() { release(); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_type capacity() const { return capacity_; }

    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }

    value_type& operator[](size_type i) { return data_[i]; }
    const value_type& operator[](size_type i) const { return data_[i]; }
    value_type& front() { return data_[0]; }
    const value_type& front() const { return data_[0]; }
    value_type& back() { return data_[size_ - 1]; }
    const value_type& back() const { return data_[size_ - 1]; }

    void push_back(const value_type& item) { emplace_back(item); }
    void push_back(value_type&& item) { emplace_back(std::move(item)); }
    template <class... Args>
    value_type& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            // Built first: an argument may be one of this list's own entries.
            value_type item(std::forward<Args>(args)...);
            grow(std::max<size_type>(4, 2 * capacity_));
            return *new (data_ + size_++) value_type(std::move(item));
        }
        return *new (data_ + size_++) value_type(std::forward<Args>(args)...);
    }
    void pop_back() { data_[--size_].~value_type(); }

    iterator erase(const_iterator at) {
        const auto index = static_cast<size_type>(at - data_);
        std::move(data_ + index + 1, data_ + size_, data_ + index);
        pop_back();
        return data_ + index;
    }

    void clear() {
        std::destroy(data_, data_ + size_);
        size_ = 0;
    }
    void reserve(size_type n) {
        if (n > capacity_) grow(n);
    }

    friend bool operator==(const BMKClusterItemList& a, const BMKClusterItemList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    friend class BMKClusterAlgorithm;

    // Gives an empty list without storage the room for `capacity` entries at `storage`, which
    // stays the lender's: the list builds and destroys its entries there but never frees it.
    void lend(value_type* storage, size_type capacity) {
        data_ = storage;
        capacity_ = static_cast<std::uint32_t>(capacity);
        owned_ = false;
    }

    // Gives an empty list without storage `size` entries already built at `storage`, which
    // stays the lender's, as with lend().
    void lendFilled(value_type* storage, size_type size) {
        data_ = storage;
        size_ = capacity_ = static_cast<std::uint32_t>(size);
        owned_ = false;
    }

    void grow(size_type capacity) {
        value_type* room = std::allocator<value_type>().allocate(capacity);
        std::uninitialized_move(data_, data_ + size_, room);
        const size_type count = size_;
        release();
        data_ = room;
        size_ = static_cast<std::uint32_t>(count);
        capacity_ = static_cast<std::uint32_t>(capacity);
        owned_ = true;
    }

    void assignFrom(const value_type* from, size_type count) {
        if (count == 0) return;
        data_ = std::allocator<value_type>().allocate(count);
        std::uninitialized_copy(from, from + count, data_);
        size_ = capacity_ = static_cast<std::uint32_t>(count);
        owned_ = true;
    }

    // Takes other's entries: its storage when it is the other's own, else a copy of the room.
    void take(BMKClusterItemList& other) {
        if (other.owned_ || other.data_ == nullptr) {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
            std::swap(owned_, other.owned_);
            return;
        }
        if (other.size_ > 0) {
            data_ = std::allocator<value_type>().allocate(other.size_);
            std::uninitialized_move(other.data_, other.data_ + other.size_, data_);
            size_ = capacity_ = other.size_;
            owned_ = true;
        }
        other.release();
    }

    void release() {
        std::destroy(data_, data_ + size_);
        if (owned_ && data_) std::allocator<value_type>().deallocate(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        owned_ = true;
    }

    value_type* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    bool owned_ = true;
};
