#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/objectstore/UploadResponseInfo.h"

namespace kit {

// The three requests of the upload protocol (UploadManager.h), each run to its end on the
// calling thread. Every one reads the store's answer into an UploadResponseInfo and the answer
// object; sent(bytesSent, bytesToSend) is called as the body goes out and stops the transfer
// by returning false.
class UploadWire {
public:
    using Sent = std::function<bool(uint64_t sent, uint64_t total)>;

    struct Answer {
        UploadResponseInfo info;
        nlohmann::json response = nlohmann::json::object();
    };

    // One multipart POST of "token", "key" and "file": the file streamed from disk, or data.
    static Answer postForm(const std::string& host, const std::string& token,
                           const std::string& key, const std::filesystem::path* file,
                           const std::vector<uint8_t>* data, const Sent& sent);
    // length bytes of file from offset, as one block.
    static Answer postBlock(const std::string& host, const std::string& token,
                            const std::filesystem::path& file, uint64_t offset, uint64_t length,
                            const Sent& sent);
    static Answer postJoin(const std::string& host, const std::string& token,
                           const std::string& key, uint64_t size,
                           const std::vector<std::string>& contexts, const Sent& sent);
};

}  // namespace kit
