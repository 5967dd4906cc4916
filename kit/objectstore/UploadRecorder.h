#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"

namespace kit {

// The records of partly finished uploads: one small JSON file per object key in a folder of
// its own, so that an upload retried under the same key goes on from its last whole block.
// A record's name is the MD5 of the key in hexadecimal (keys hold "/" and any other character),
// and a record never holds the upload token. Reads and writes may come from any thread.
class UploadRecorder {
public:
    // Creates the folder (and its parents) when missing; the error when it cannot be made or is
    // not a folder.
    static Result<std::shared_ptr<UploadRecorder>> open(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path recordFile(const std::string& key) const;

    // nullopt when there is no record, or when it cannot be read as a JSON object.
    std::optional<nlohmann::json> read(const std::string& key) const;
    // Replaces the record at once (written beside it, then renamed); false when it cannot.
    bool write(const std::string& key, const nlohmann::json& record) const;
    void remove(const std::string& key) const;

private:
    explicit UploadRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
};

}  // namespace kit
