#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "kit/map/Annotation.h"
#include "net/IWRespTravelsDetail.h"
#include "places/LocationCoordinate2D.h"

// A stop as the map's pins hold it: never copied, never changed, kept alive by the list that
// holds it.
class IWStopEntry {
public:
    IWStopEntry() = default;
    explicit IWStopEntry(const IWRespTravelsDetailListDetail* stop) : stop_(stop) {}
    const IWRespTravelsDetailListDetail* get() const { return stop_; }
    const IWRespTravelsDetailListDetail& operator*() const { return *stop_; }
    const IWRespTravelsDetailListDetail* operator->() const { return stop_; }
    explicit operator bool() const { return stop_ != nullptr; }

private:
    const IWRespTravelsDetailListDetail* stop_ = nullptr;
};

// An ordered list of stops that a pin shows, read-only. It keeps its stops alive itself, but
// needs no room of its own: the lists of all pins of a zoom level lie one after another in one
// block that each of them shares (ten thousand pins, one allocation).
class IWStopEntries {
public:
    using value_type = IWStopEntry;
    using const_iterator = const IWStopEntry*;

    IWStopEntries() = default;
    // `count` entries from `first`, which `owner` keeps alive together with the stops.
    IWStopEntries(std::shared_ptr<const void> owner, const IWStopEntry* first, size_t count)
        : owner_(std::move(owner)), data_(first), size_(count) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    const IWStopEntry& operator[](size_t i) const { return data_[i]; }
    const IWStopEntry& front() const { return data_[0]; }

private:
    std::shared_ptr<const void> owner_;
    const IWStopEntry* data_ = nullptr;
    size_t size_ = 0;
};

struct IWClusterLevel;

// One pin of the clustered map: a cluster of a travel's stops at one zoom level.
class IWClusterAnnotation : public kit::PointAnnotation {
public:
    int64_t singleSize() const { return singleSize_; }
    void setSingleSize(int64_t size) { singleSize_ = size; }

    // The stops of this cluster itself, in the travel's order; singleSize of them.
    IWStopEntries models() const;
    // `count` of the level's entries from `first`. The level holds this annotation.
    void setModels(const IWClusterLevel& level, uint32_t first, uint32_t count) {
        level_ = &level;
        first_ = first;
        count_ = count;
    }

    // The cluster's coordinate, the same as the annotation's (kept once, as the annotation's).
    LocationCoordinate2D newCoor() const {
        const kit::Coordinate2D at = coordinate();
        return {at.latitude, at.longitude};
    }
    void setNewCoor(LocationCoordinate2D coor) { setCoordinate({coor.latitude, coor.longitude}); }
    // The same, with the coordinate's place on the map already projected.
    void setNewCoor(LocationCoordinate2D coor, kit::Point projected) {
        setCoordinate({coor.latitude, coor.longitude}, projected);
    }

private:
    // Each zoom level makes thousands of these at once, in fresh memory: the fewer bytes, the
    // fewer pages the system must hand over. Hence no list of its own, only its place in the
    // level's.
    const IWClusterLevel* level_ = nullptr;
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    int64_t singleSize_ = 0;
};

// The pins of one zoom level in one block: the annotations, all their stop lists one after
// another, and the stops those point into. Whatever holds an annotation or a stop list of the
// level holds the whole block.
struct IWClusterLevel : std::enable_shared_from_this<IWClusterLevel> {
    std::shared_ptr<const std::vector<IWRespTravelsDetailListDetail>> stops;
    std::vector<IWStopEntry> entries;
    std::vector<IWClusterAnnotation> annotations;
};

// A level's pins as the map and the view's owner take them: each a shared annotation that
// holds the whole level. Empty for a level not clustered yet.
class IWClusterPins {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<IWClusterAnnotation>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        iterator() = default;
        iterator(IWClusterLevel* level, size_t index) : level_(level), index_(index) {}
        value_type operator*() const;
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++index_;
            return was;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        IWClusterLevel* level_ = nullptr;
        size_t index_ = 0;
    };

    IWClusterPins() = default;
    explicit IWClusterPins(std::shared_ptr<IWClusterLevel> level) : level_(std::move(level)) {}

    size_t size() const;
    bool empty() const { return size() == 0; }
    iterator begin() const { return {level_.get(), 0}; }
    iterator end() const { return {level_.get(), size()}; }
    std::shared_ptr<IWClusterAnnotation> operator[](size_t i) const {
        return *iterator(level_.get(), i);
    }

private:
    std::shared_ptr<IWClusterLevel> level_;
};

inline IWClusterPins::iterator::value_type IWClusterPins::iterator::operator*() const {
    return {level_->shared_from_this(), &level_->annotations[index_]};
}

inline size_t IWClusterPins::size() const {
    return level_ ? level_->annotations.size() : 0;
}

inline IWStopEntries IWClusterAnnotation::models() const {
    if (level_ == nullptr) return {};
    return IWStopEntries(level_->shared_from_this(), level_->entries.data() + first_, count_);
}
