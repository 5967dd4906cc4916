#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kit {

// File plumbing shared by the codecs.
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path);
// Writes beside the target and renames over it: the target is either the old or the new file.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace kit
