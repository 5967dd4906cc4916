/*
 * Seals short texts with AES-256-GCM under a per-install key kept in an owner-only file. encrypt
 * and decrypt take mutex_ and then loadKey, which keeps the key in memory until the path changes
 * or forgetKey runs; an empty keyFile_ resolves defaultKeyFile() on every call. A sealed text is
 * "v1:" plus base64 of nonce, ciphertext and tag, with the context bound in as authenticated data.
 */
#include "kit/base/SecureStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "v1:";
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

using Bytes = std::vector<std::uint8_t>;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Output length is 4 * ceil(n / 3): 33 bytes give 44 characters, then trimmed to the length
// EVP_EncodeBlock reports.
std::string base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// EVP_DecodeBlock counts padding as zero bytes, so each trailing '=' is subtracted: "QQ==" decodes
// to 3 bytes, resized to 1.
std::optional<Bytes> unbase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// Writes a freshly created 0600 temporary beside the target, fsyncs it, then renames it over the
// target, so readers see the old file or the whole new one; any failure removes the temporary.
bool writeOwnerOnly(const fs::path& file, const std::uint8_t* data, size_t size) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    const fs::path temp = file.string() + ".new";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// Never deleted; its key file follows the current app home, and the process reset drops the cached
// key so the next call loads it again.
SecureStore& SecureStore::shared() {
    static SecureStore* store = [] {
        auto* s = new SecureStore(fs::path());
        registerProcessReset([s] { s->forgetKey(); });
        return s;
    }();
    return *store;
}

fs::path SecureStore::defaultKeyFile() {
    return Paths::home() / "Library" / "SecureStore" / "install.key";
}

SecureStore::SecureStore(fs::path keyFile) : keyFile_(std::move(keyFile)) {}

void SecureStore::forgetKey() {
    std::lock_guard lock(mutex_);
    key_.reset();
    loadedFrom_.clear();
}

// Callers must hold mutex_. A key counts only if the file holds exactly 32 bytes; a shorter or
// longer file is treated as damaged and replaced by a new random key.
bool SecureStore::loadKey(const fs::path& file) {
    // A cached key is reused only for the same path, so a changed app home loads its own key.
    if (key_ && loadedFrom_ == file) return true;
    key_.reset();
    Key key{};
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            in.read(reinterpret_cast<char*>(key.data()), key.size());
            if (in.gcount() == static_cast<std::streamsize>(key.size()) &&
                in.peek() == std::ifstream::traits_type::eof()) {
                ::chmod(file.c_str(), 0600);
                key_ = key;
                loadedFrom_ = file;
                return true;
            }
        }
    }
    // Missing or damaged: a new key. Secrets sealed under a damaged key could not be opened
    // anyway; they read as absent.
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
    if (!writeOwnerOnly(file, key.data(), key.size())) return false;
    key_ = key;
    loadedFrom_ = file;
    return true;
}

std::optional<std::string> SecureStore::encrypt(std::string_view plain, std::string_view context) {
    std::lock_guard lock(mutex_);
    if (!loadKey(keyFile_.empty() ? defaultKeyFile() : keyFile_)) return std::nullopt;

    // Layout: 12-byte nonce, ciphertext as long as the plain text, 16-byte tag; a 5-byte text
    // seals to 33 bytes, 44 base64 characters, 47 with the prefix.
    Bytes out(kNonceSize + plain.size() + kTagSize);
    if (RAND_bytes(out.data(), kNonceSize) != 1) return std::nullopt;
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    std::uint8_t* body = out.data() + kNonceSize;
    // The update with a null output feeds the context as authenticated data; GCM writes nothing at
    // final, so the tag lands right after the ciphertext.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_->data(), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1) {
        return std::nullopt;
    }
    return std::string(kPrefix) + base64(out);
}

std::optional<std::string> SecureStore::decrypt(std::string_view sealed, std::string_view context) {
    // Format and length checks run before taking the lock; anything shorter than nonce plus tag
    // cannot be a sealed text.
    if (sealed.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    auto bytes = unbase64(sealed.substr(kPrefix.size()));
    if (!bytes || bytes->size() < kNonceSize + kTagSize) return std::nullopt;

    std::lock_guard lock(mutex_);
    if (!loadKey(keyFile_.empty() ? defaultKeyFile() : keyFile_)) return std::nullopt;

    const size_t bodySize = bytes->size() - kNonceSize - kTagSize;
    std::uint8_t* body = bytes->data() + kNonceSize;
    std::string plain(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The tag is set before DecryptFinal, which fails on a mismatch, so an altered text, another
    // key or another context yields nullopt rather than wrong plain text.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_->data(), bytes->data()) !=
            1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(bodySize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, body + bodySize) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace kit
