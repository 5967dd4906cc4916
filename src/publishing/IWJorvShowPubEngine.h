#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/IWJorvShowPubHandover.h"
#include "kit/base/Completion.h"
#include "kit/base/Date.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "net/IWRespBkMusicList.h"
#include "storage/IWVideoManagerEngine.h"

class IWAudioPlayer;

// Everything the publishers say to the server, the object store and the clip table: the clips
// and their subtitles, the first clip's cover, the music list and its preview, the upload of
// the clips without an object key, the keys written into the clips' rows, and the request that
// registers a show or a travel note. The screens ask it and show what it answers.
//
// A clip that holds a key is not uploaded again. Its key reaches its row when its upload
// completes; a row that cannot take it makes the attempt fail (kKeysNotStored), and the clip
// keeps the key in memory, since its object is in the store under it. The next send() writes
// such rows first and registers nothing while one of them still lacks its key, so a published
// show never names a clip whose row does not know it was uploaded.
//
// An upload in flight keeps the engine, not its screen: keys are recorded after the screen has
// gone. Main thread.
class IWJorvShowPubEngine : public std::enable_shared_from_this<IWJorvShowPubEngine> {
public:
    using Subtitles = IWJorvShowPubHandover::Subtitles;

    // Which request registers what the clips make.
    enum class Target { show, travels };

    // Failures of an attempt that are this engine's own; the request's failures pass through
    // as the HTTP service reports them.
    static constexpr const char* kErrorDomain = "cn.jorvista.publish";
    enum Code : int64_t {
        kUploadFailed = 1,   // a file did not reach the store, or is not one of the clip folder
        kKeysNotStored = 2,  // uploaded, but a clip's row would not take its key
        kNoClipList = 3,     // the clip list cannot be written (a text that is not UTF-8)
        kNoIdentifier = 4,   // the server took it but named nothing
    };
    static constexpr int64_t kClipBucket = 1;

    // Where an upload stands: done of all clips hold their object, and the fraction of the
    // file going up now.
    struct UploadProgress {
        int64_t done = 0;
        int64_t all = 0;
        double fileFraction = 0;
    };
    using ProgressHandler = std::function<void(const UploadProgress&)>;

    static std::shared_ptr<IWJorvShowPubEngine> create(Target target);
    ~IWJorvShowPubEngine();

    Target target() const { return target_; }

    // The rows are read again from the clip table, so a key recorded by an earlier attempt
    // counts even when the strip's copy does not hold it.
    void setVideos(std::vector<IWDBJvVideos> videos);
    const std::vector<IWDBJvVideos>& videos() const { return videos_; }
    void setSubtitles(Subtitles subtitles) { subtitles_ = std::move(subtitles); }
    const Subtitles& subtitles() const { return subtitles_; }

    // The first clip's cover filling that size, or nullptr.
    std::shared_ptr<const kit::Image> firstCover(kit::Size size);

    // Asks for the server's music list and keeps it (nullopt again after a failure).
    void loadMusicList(kit::Completion<IWRespBkMusicList> done);
    const std::optional<IWRespBkMusicList>& bkMusicList() const { return bkMusicList_; }
    // Answers of the music list so far, kept or failed: what a test waits for.
    size_t musicListAnswers() const { return musicListAnswers_; }
    // The kept list's entry with that id (the last of several), or nullopt.
    std::optional<IWRespBkMusicListDetail> musicEntry(int64_t bkId) const;
    static std::optional<IWRespBkMusicListDetail> musicEntry(
        const std::optional<IWRespBkMusicList>& list, int64_t bkId);

    // Plays the entry's track from the primary media host, caching it, in place of any track
    // playing; nothing plays for an id the list does not hold or an entry without a track.
    void playMusic(int64_t bkId);
    void stopMusic();
    const std::shared_ptr<IWAudioPlayer>& audioPlayer() const { return audioPlayer_; }

    // Gives every clip without a key a key and bucket 1 and uploads them one after another.
    // Progress comes first when there is something to upload ({done, all, 0}, done counting the
    // clips uploaded before), then as each file goes up. Completes with the number of clips
    // uploaded (0: all held keys, no progress was reported). A failed upload takes this
    // attempt's keys off its clips again (kUploadFailed); rows that would not take their keys
    // fail it with kKeysNotStored.
    void uploadClips(ProgressHandler progress, kit::Completion<int64_t> done);

    // Registers the clips with the description and, when given, the music id (sent only when
    // the list holds that entry). Completes with the identifier the server gave.
    void send(const std::string& intro, std::optional<int64_t> bkId, kit::Completion<int64_t> done);

    // "jorv_show/<yyyy/MM of the moment, device zone>/<unique part>.mp4".
    static std::string objectKey(kit::Date now, const std::string& uniquePart);
    // The clip list the server receives: one object per clip in order, "video" its key, "lng"
    // and "lat" when the clip knows where it was made, "video_subtitle" when its subtitle is a
    // text that is not blank. nullopt when it cannot be written (a text that is not UTF-8).
    static std::optional<std::string> videosJson(const std::vector<IWDBJvVideos>& videos,
                                                 const Subtitles& subtitles);

    // Clips whose object is in the store but whose row does not yet hold its key.
    const std::set<int64_t>& unstoredKeys() const { return unstored_; }

private:
    explicit IWJorvShowPubEngine(Target target) : target_(target) {}
    // The clips without a key get one; the files to send under them.
    struct Attempt {
        std::map<std::string, std::filesystem::path> files;
        std::set<std::string> keys;
        bool unreadable = false;  // a clip names no file of the clip folder
    };
    Attempt giveKeys();
    void uploaded(const std::set<std::string>& keys, kit::Completion<int64_t> done);
    void uploadFailed(const std::set<std::string>& keys);
    // Writes the key of every clip listed in unstored_ into its row; false while one fails.
    bool storeKeys();

    Target target_;
    std::vector<IWDBJvVideos> videos_;
    Subtitles subtitles_;
    IWVideoManagerEngine videoManager_;
    std::optional<IWRespBkMusicList> bkMusicList_;
    size_t musicListAnswers_ = 0;
    std::shared_ptr<IWAudioPlayer> audioPlayer_;
    std::set<int64_t> unstored_;
};
