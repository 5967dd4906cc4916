#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"

namespace kit {

class DispatchQueue;

enum class ExportStatus { unknown, waiting, exporting, completed, failed, cancelled };
enum class ExportFileType { mpeg4, quickTimeMovie };

// Writes a movie file anew in another container: the tracks are copied as they are (MPEG-4
// video and AAC sound need no new encoding to sit in an MP4) with the track's turn kept, and,
// when asked to be optimised for network use, the index before the media. The work runs on the
// session's own queue, and so does the completion; a caller that touches screens hops to the
// main loop itself. An existing destination is never overwritten: the export fails instead.
class ExportSession : public std::enable_shared_from_this<ExportSession> {
    struct Private {};

public:
    static constexpr const char* kPresetPassthrough = "Passthrough";
    static constexpr const char* kPresetHighestQuality = "HighestQuality";

    // The presets this source can be exported with: none for a file that is missing or holds
    // no readable track.
    static std::vector<std::string> exportPresetsCompatibleWithAsset(
        const std::filesystem::path& asset);
    // nullptr for a preset that is not among them.
    static std::shared_ptr<ExportSession> create(const std::filesystem::path& asset,
                                                 const std::string& preset);

    ExportSession(Private, std::filesystem::path asset, std::string preset);
    ~ExportSession();

    const std::filesystem::path& asset() const { return asset_; }
    const std::string& presetName() const { return preset_; }
    std::optional<std::filesystem::path> outputURL() const { return output_; }
    void setOutputURL(std::filesystem::path file) { output_ = std::move(file); }
    ExportFileType outputFileType() const { return fileType_; }
    void setOutputFileType(ExportFileType type) { fileType_ = type; }
    bool shouldOptimizeForNetworkUse() const { return optimize_; }
    void setShouldOptimizeForNetworkUse(bool optimize) { optimize_ = optimize; }

    // Once per session; the completion runs on the session's queue when the export has ended.
    void exportAsynchronously(std::function<void()> completion);
    void cancelExport();
    ExportStatus status() const { return status_.load(); }
    std::optional<Error> error() const;  // why the export failed or was cancelled

private:
    void run();
    void fail(Error error);

    std::filesystem::path asset_;
    std::string preset_;
    std::optional<std::filesystem::path> output_;
    ExportFileType fileType_ = ExportFileType::quickTimeMovie;
    bool optimize_ = false;
    std::shared_ptr<DispatchQueue> queue_;
    std::atomic<ExportStatus> status_{ExportStatus::unknown};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::optional<Error> error_;
};

}  // namespace kit
