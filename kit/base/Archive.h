#pragma once
#include <optional>

#include "kit/base/PropertyValue.h"

namespace kit {

// The keyed archive of objects: our own compact binary form of a property value. Objects that
// are not plain values (images) archive as a dictionary with a "$class" entry naming their type.
// The decoder checks every length against the bytes it has and refuses anything malformed.
Bytes archiveValue(const PropertyValue& value);
std::optional<PropertyValue> unarchiveValue(const Bytes& data);
std::optional<PropertyValue> unarchiveValue(const uint8_t* data, size_t size);

}  // namespace kit
