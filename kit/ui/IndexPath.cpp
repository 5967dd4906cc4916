/*
 * Prints an index path as "[section,row]", for example "[0,3]" for row 3 of section 0.
 */
#include "kit/ui/IndexPath.h"

#include <ostream>

namespace kit {

std::ostream& operator<<(std::ostream& os, const IndexPath& indexPath) {
    return os << "[" << indexPath.section << "," << indexPath.row << "]";
}

}  // namespace kit
