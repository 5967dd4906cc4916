/*
 * Reads whole files, and replaces a file by writing a temporary with a unique name beside it and
 * renaming that over the target.
 */
#include "kit/base/Files.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace kit {

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here; only bad() marks a failed read.
    if (in.bad()) return std::nullopt;
    return data;
}

bool writeFileAtomically(const std::filesystem::path& file, const void* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = file;
    // The process number and a per-process counter keep writers in other processes and threads off
    // each other's temporary, for example "data.json.tmp-4242-0".
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Flushing before the check makes a failed write of buffered data show up here, instead of
        // being lost when the stream closes.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace kit
