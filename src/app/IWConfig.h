#pragma once
#include <string>

// The values the app would otherwise compile in. Each is a setting (kit::Settings) whose default
// is the shipped value, so a deployment or a test can change it without a rebuild; secrets among
// them are never logged or shown.
namespace IWConfig {

// Key of the disk cache's encrypted entries: 32 uppercase hexadecimal digits.
std::string diskCacheAesKey();

}  // namespace IWConfig
