#pragma once
#include <string>

// The values the app would otherwise compile in. Each is a setting (kit::Settings) whose default
// is the shipped value, so a deployment or a test can change it without a rebuild; secrets among
// them are never logged or shown.
namespace IWConfig {

// Key of the disk cache's encrypted entries: 32 uppercase hexadecimal digits.
std::string diskCacheAesKey();

// The app's name as the home screen shows it (the information list's display name).
std::string bundleDisplayName();

// Base addresses of the media hosts, ending in "/". The primary one serves covers, avatars,
// music and public objects; the secondary one serves private videos through signed addresses,
// and its host decides how the video and audio caches name their files.
std::string primaryMediaHost();
std::string secondaryMediaHost();

}  // namespace IWConfig
