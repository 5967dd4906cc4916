/*
 * Reads and writes whole files as byte vectors, and writes by way of a uniquely named temporary
 * file beside the target that is renamed over it.
 */
#include "kit/image/ImageFiles.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kit {

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The stream iterators stop at end of file either way, and bad() tells a read error from a
    // normal end, so a failed read never returns a short vector.
    if (in.bad()) return std::nullopt;
    return data;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = path;
    // The process id and a per-process counter keep concurrent writers from sharing a temporary,
    // e.g. a.png.tmp-4242-0.
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace kit
