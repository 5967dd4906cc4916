/*
 * Keeps one JSON record per upload key, as a file in a folder named by the hex MD5 of the key, so
 * any key gives a fixed-length file name. The recorder's mutex serialises read, write and remove.
 * A write goes to a ".part" file that is then renamed over the record.
 */
#include "kit/objectstore/UploadRecorder.h"

#include <fstream>
#include <iterator>

#include "kit/base/Digest.h"

namespace kit {

namespace fs = std::filesystem;

Result<std::shared_ptr<UploadRecorder>> UploadRecorder::open(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Success is judged by whether the folder exists afterwards, so a folder that already exists
    // passes.
    if (!fs::is_directory(folder)) {
        return Error{"kit.objectstore", -1,
                     "无法创建上传记录目录：" + (ec ? ec.message() : folder.string())};
    }
    return std::shared_ptr<UploadRecorder>(new UploadRecorder(folder));
}

fs::path UploadRecorder::recordFile(const std::string& key) const {
    return folder_ / toHex(md5(key));
}

std::optional<nlohmann::json> UploadRecorder::read(const std::string& key) const {
    std::lock_guard lock(mutex_);
    std::ifstream in(recordFile(key), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Parses without exceptions: unreadable or non-object text counts as no record.
    auto record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    return record;
}

bool UploadRecorder::write(const std::string& key, const nlohmann::json& record) const {
    std::lock_guard lock(mutex_);
    fs::path file = recordFile(key);
    fs::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << record.dump();
        // A failed write returns false and leaves the previous record untouched.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    return !ec;
}

void UploadRecorder::remove(const std::string& key) const {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::remove(recordFile(key), ec);
}

}  // namespace kit
