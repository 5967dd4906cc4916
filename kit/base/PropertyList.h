#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "kit/base/Files.h"
#include "kit/base/PropertyValue.h"

namespace kit {

// Property lists in the platform's two forms, through libplist.
std::string propertyListXml(const PropertyValue& value);
Bytes propertyListBinary(const PropertyValue& value);
// Reads either form; nullopt for anything that is not a property list.
std::optional<PropertyValue> parsePropertyList(const Bytes& data);
std::optional<PropertyValue> parsePropertyList(const std::string& text);

// Reads a property-list file; nullopt when missing or unreadable.
std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& file);
// Writes the XML form atomically: a temporary file beside it, then renamed over the old one.
bool writePropertyListFileAtomically(const std::filesystem::path& file, const PropertyValue& value);

}  // namespace kit
