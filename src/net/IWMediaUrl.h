#pragma once
#include <optional>
#include <string>

#include "kit/base/Url.h"

// The primary media host's address of a relative key from an answer (covers, music, travel
// images), the key appended as a path component; nullopt for no key or an empty one.
std::optional<kit::Url> IWPrimaryMediaUrl(const std::optional<std::string>& key);
