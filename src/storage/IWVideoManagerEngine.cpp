/*
 * Resolves the clip folder, makes and caches clip covers, forwards row reads and writes to the
 * shared database service, and groups every clip into per-day buckets. A cover request first asks
 * the image cache under a key built from the id and the size's text. On a miss it goes to the
 * database row, then the file in the clip folder, then its first frame and the scaling helper, and
 * stores what comes out. loadDayData replaces the snapshot that day() and the four per-day readers
 * consult; until it has run they report no groups.
 */
#include "storage/IWVideoManagerEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "kit/base/Paths.h"
#include "kit/image/ImageCache.h"
#include "kit/media/FrameGrabber.h"
#include "storage/IWDBService.h"
#include "ui/ImageDrawing.h"

namespace fs = std::filesystem;

namespace {

// Seconds in a day, so an interval since 1970 divided by it is a count of UTC days.
constexpr double kSecondsPerDay = 86400;

// The shortest text of up to 17 significant digits, as the platform prints a size's sides; the
// C library's printf would follow the process locale's decimal mark.
std::string numberText(double value) {
    char buffer[64];
    // General format at 17 digits drops trailing zeros, so 80.0 gives "80" and 80.5 gives "80.5";
    // the longest result, such as "-1.2345678901234567e-308", is 24 characters, well inside the
    // buffer.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    // A conversion error yields the text "nan" rather than a partial buffer.
    if (ec != std::errc()) return "nan";
    return std::string(buffer, end);
}

// At one pixel per point: whole pixels on both sides, and no more than a decoder would accept.
bool isDrawableCoverSize(kit::Size size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return false;
    if (size.width < 1 || size.height < 1) return false;
    // The product is taken in double so large sides cannot overflow an integer; for example 80 by
    // 80 passes when 6400 is within kit::Image::kMaxPixelCount.
    return size.width * size.height <= static_cast<double>(kit::Image::kMaxPixelCount);
}

std::shared_ptr<const kit::Image> imageOfFrame(const kit::RgbaFrame& frame) {
    if (frame.empty()) return nullptr;
    auto image = std::make_shared<kit::Image>(frame.width, frame.height);
    // The frame's pixels must fill the new image's bytes exactly; otherwise the copy would overrun
    // one buffer or leave the other partly unfilled.
    if (image->bytes().size() != frame.pixels.size()) return nullptr;
    std::copy(frame.pixels.begin(), frame.pixels.end(), image->bytes().begin());
    return image;
}

}  // namespace

fs::path IWVideoManagerEngine::getVideoDocument() {
    const fs::path folder = kit::Paths::documents() / "Jorvista" / "Videos";
    std::error_code ec;
    // The error_code overloads keep failures from throwing; a folder that could not be made is
    // still returned, and later file checks against it fail.
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    return folder;
}

std::string IWVideoManagerEngine::sizeText(kit::Size size) {
    return "{" + numberText(size.width) + ", " + numberText(size.height) + "}";
}

std::string IWVideoManagerEngine::coverKey(int64_t videoId, kit::Size size) {
    // For example, id 42 at 80 by 80 gives "vd_cover_42_{80, 80}".
    return "vd_cover_" + std::to_string(videoId) + "_" + sizeText(size);
}

bool IWVideoManagerEngine::isPlainFileName(const std::string& name) {
    // Rejecting empty, ".", "..", any slash and an embedded NUL means appending the name to the
    // clip folder can only reach a direct child of it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::shared_ptr<const kit::Image> IWVideoManagerEngine::getVideCover(int64_t videoId,
                                                                     kit::Size size) {
    // The size is checked before the key is built, so undrawable sizes never reach the cache.
    if (!isDrawableCoverSize(size)) return nullptr;
    const std::string key = coverKey(videoId, size);
    auto cache = kit::ImageCache::shared();
    // A cache hit answers without touching the database or the file.
    if (auto cover = cache->imageFromDiskCacheForKey(key)) return cover;

    auto row = getVideo(videoId);
    // The name comes from a database row; it may only ever name a file in the clip folder.
    if (!row || !row->video_name || !isPlainFileName(*row->video_name)) return nullptr;
    const fs::path file = getVideoDocument() / *row->video_name;
    std::error_code ec;
    // A missing file, or a directory of that name, ends the request here.
    if (!fs::is_regular_file(file, ec)) return nullptr;
    auto frame = kit::copyFirstFrame(file);
    if (!frame) return nullptr;
    auto image = imageOfFrame(*frame);
    if (!image) return nullptr;
    std::shared_ptr<const kit::Image> cover = IW::imageByScalingAndCroppingForSize(*image, size);
    // An empty result is not stored, so the next call tries again.
    if (!cover || cover->empty()) return nullptr;
    // Stored under the same key the lookup uses, so later calls for this id and size return from
    // the cache lookup above.
    cache->storeImage(cover, key, true);
    return cover;
}

// -- The clip rows ----------------------------------------------------------------------------

int64_t IWVideoManagerEngine::insert(const IWDBJvVideos& video) {
    return IWDBService::sharedInstance().insertVideo(video);
}

std::optional<IWDBJvVideos> IWVideoManagerEngine::getVideo(int64_t videoId) {
    return IWDBService::sharedInstance().getVideo(videoId);
}

bool IWVideoManagerEngine::updateVideo(const IWDBJvVideos& video, int64_t videoId) {
    return IWDBService::sharedInstance().updateVideo(video, videoId);
}

std::optional<IWDBJvVideos> IWVideoManagerEngine::getLastVideo() {
    return IWDBService::sharedInstance().getLastVideo();
}

// -- Clips by day -----------------------------------------------------------------------------

int64_t IWVideoManagerEngine::dayNumber(kit::Date date) {
    // Flooring rather than truncating keeps the last day before 1970 apart from the first.
    return static_cast<int64_t>(std::floor(date.timeIntervalSince1970() / kSecondsPerDay));
}

// Rows come newest first, and a new group opens each time the day number changes, so group 0 is
// the newest day; rows on days 19800, 19800 and 19799 give group 0 with two clips and group 1 with
// one. The grouping relies on that order, since only adjacent rows are merged.
void IWVideoManagerEngine::loadDayData() {
    DayGroups groups;
    // -1 means no group is open yet, so the first row always opens group 0, even when its day
    // equals currentDay's starting value.
    int current = -1;
    int64_t currentDay = 0;
    for (auto& row : IWDBService::sharedInstance().getAllVideosByCreateTimeDesc()) {
        // create_time is a required column: a row without it never comes back from the table.
        const int64_t rowDay = dayNumber(row.create_time.value_or(kit::Date()));
        if (current < 0 || rowDay != currentDay) {
            ++current;
            currentDay = rowDay;
        }
        groups[current].push_back(std::move(row));
    }
    // The map is built locally and moved in whole, so the previous snapshot stays in place until
    // the new one is complete.
    dayDataDic_ = std::move(groups);
}

const std::vector<IWDBJvVideos>* IWVideoManagerEngine::day(int day) const {
    if (!dayDataDic_) return nullptr;
    auto it = dayDataDic_->find(day);
    // The pointer is into the snapshot and stays valid only until the next loadDayData replaces
    // it.
    return it == dayDataDic_->end() ? nullptr : &it->second;
}

int IWVideoManagerEngine::getVideoDays() const {
    return dayDataDic_ ? static_cast<int>(dayDataDic_->size()) : 0;
}

int IWVideoManagerEngine::getDayVideosCount(int day) const {
    const auto* clips = this->day(day);
    return clips ? static_cast<int>(clips->size()) : 0;
}

std::optional<std::vector<IWDBJvVideos>> IWVideoManagerEngine::getDayVideos(int day) const {
    const auto* clips = this->day(day);
    if (!clips) return std::nullopt;
    // The caller gets a copy of the group, not a view into the snapshot.
    return *clips;
}

std::optional<kit::Date> IWVideoManagerEngine::getDayDate(int day) const {
    const auto* clips = this->day(day);
    if (!clips || clips->empty()) return std::nullopt;
    // The front clip is the group's newest because rows arrive newest first.
    return clips->front().create_time;
}
