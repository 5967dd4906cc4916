#include <cstdlib>

#include "fuzz/FuzzTargets.h"
#include "kit/base/Archive.h"
#include "kit/base/PropertyList.h"

namespace jvfuzz {

// The first byte picks the reader: the disk cache's property lists (either form) or its value
// archive. What reads back must write and read again to the same value.
int propertyList(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    kit::Bytes bytes(data + 1, data + size);
    if (data[0] & 1) {
        auto value = kit::unarchiveValue(bytes);
        if (!value) return 0;
        // Compared as bytes: a real that is not a number equals nothing, itself included.
        const kit::Bytes once = kit::archiveValue(*value);
        auto again = kit::unarchiveValue(once);
        if (!again || kit::archiveValue(*again) != once) std::abort();
        return 0;
    }
    auto value = kit::parsePropertyList(bytes);
    if (value) {
        (void)kit::propertyListXml(*value);
        (void)kit::propertyListBinary(*value);
    }
    return 0;
}

}  // namespace jvfuzz
