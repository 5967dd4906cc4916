#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kit {

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& file);

// Writes beside the target and renames over it, so readers see either the old or the new file,
// never a half-written one. False (and no temporary left behind) when anything fails.
bool writeFileAtomically(const std::filesystem::path& file, const void* data, size_t size);
inline bool writeFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    return writeFileAtomically(file, bytes.data(), bytes.size());
}

}  // namespace kit
