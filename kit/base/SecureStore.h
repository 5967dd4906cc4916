#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Keeps small secrets (tokens) unreadable at rest. Each install gets its own random 256-bit key,
// kept in an owner-only file in the app home outside Documents and Caches; texts are sealed with
// AES-256-GCM into printable text and opened again. A sealed text that was altered, sealed under
// another key or for another context does not open.
class SecureStore {
public:
    // The store whose key lives in the current app home ("Library/SecureStore/install.key").
    static SecureStore& shared();
    static std::filesystem::path defaultKeyFile();

    explicit SecureStore(std::filesystem::path keyFile);

    // Printable sealed text; nullopt only when no key can be read or made.
    std::optional<std::string> encrypt(std::string_view plain, std::string_view context = {});
    // The plain text, or nullopt when the value does not decrypt.
    std::optional<std::string> decrypt(std::string_view sealed, std::string_view context = {});

    // Forgets the key held in memory; the next use reads the file again.
    void forgetKey();

private:
    using Key = std::array<std::uint8_t, 32>;
    bool loadKey(const std::filesystem::path& file);

    std::mutex mutex_;
    std::filesystem::path keyFile_;  // empty: follow the current app home
    std::filesystem::path loadedFrom_;
    std::optional<Key> key_;
};

}  // namespace kit
