#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Date.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "storage/IWDBJvVideos.h"

// The store of clips recorded on this device: their folder, a cover of a clip at a requested
// size, their rows in the local database, and the clips grouped by day for the clip choice.
// Every screen that needs it makes its own engine; all of them work on the same folder and
// table. Main thread only, like the database it forwards to.
class IWVideoManagerEngine {
public:
    // Group number (0 = the newest day) to that day's clips, newest first.
    using DayGroups = std::map<int, std::vector<IWDBJvVideos>>;

    // Documents/"Jorvista/Videos", created with any missing parents when absent.
    static std::filesystem::path getVideoDocument();

    // The clip's cover scaled to fill `size` (in points) and cropped to it, centred. Made once
    // per clip and size from the clip's first frame (rotation applied) and kept in the image
    // download cache, in memory and on disk, under coverKey(); later calls answer from there.
    // The cover is drawn at one pixel per point, as the app's scaling helper draws (the cache
    // key carries no scale either), so its size in points is exactly `size` on any screen.
    // nullptr, storing nothing, when the size is not a drawable one (not finite, below one
    // pixel, or beyond kit::Image::kMaxPixelCount), the clip has no row, its file name is not a
    // plain name inside the clip folder, the file is missing, or its frame cannot be read; the
    // next call then tries again.
    std::shared_ptr<const kit::Image> getVideCover(int64_t videoId, kit::Size size);

    // "vd_cover_<id>_{w, h}": the size in the platform's text form, e.g. "{80, 80}" or
    // "{80.5, 40}" (each side to 17 significant digits, trailing zeros dropped).
    static std::string coverKey(int64_t videoId, kit::Size size);
    static std::string sizeText(kit::Size size);

    // -- The clip rows (the shared database) -------------------------------------------------
    int64_t insert(const IWDBJvVideos& video);  // the new video_id, or the most negative int64
    std::optional<IWDBJvVideos> getVideo(int64_t videoId);
    bool updateVideo(const IWDBJvVideos& video, int64_t videoId);
    std::optional<IWDBJvVideos> getLastVideo();

    // -- Clips by day ------------------------------------------------------------------------
    // Days are whole UTC days since 1970, not days of the device's time zone: clips at 23:59:59
    // and 00:00:01 UTC fall in two groups wherever the device is. The groups are a snapshot of
    // the table taken by the last loadDayData().
    void loadDayData();
    const std::optional<DayGroups>& dayDataDic() const {
        return dayDataDic_;
    }  // none before
       // the first load
    int getVideoDays() const;
    int getDayVideosCount(int day) const;  // 0 for a group that does not exist
    std::optional<std::vector<IWDBJvVideos>> getDayVideos(int day) const;
    // The create_time of the group's newest clip.
    std::optional<kit::Date> getDayDate(int day) const;

    // The UTC day of a moment: whole days since 1970, counted downwards for earlier moments.
    static int64_t dayNumber(kit::Date date);
    // True for a name that can only mean a file directly inside the clip folder.
    static bool isPlainFileName(const std::string& name);

private:
    const std::vector<IWDBJvVideos>* day(int day) const;

    std::optional<DayGroups> dayDataDic_;
};
