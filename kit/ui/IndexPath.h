#pragma once
#include <compare>
#include <cstddef>
#include <iosfwd>

namespace kit {

// A row of a table: its section and its row within the section. Ordered section first.
struct IndexPath {
    size_t section = 0;
    size_t row = 0;

    auto operator<=>(const IndexPath&) const = default;
};

std::ostream& operator<<(std::ostream& os, const IndexPath& indexPath);

}  // namespace kit
