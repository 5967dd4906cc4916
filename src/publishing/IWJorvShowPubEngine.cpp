/*
 * Carries a publish from the clips to the server: setVideos loads the clips' current rows through
 * videoManager_, uploadClips gives keyless clips an object key and uploads their files, and send
 * writes the clip list and registers it with the HTTP service. The clips' keys in videos_ and the
 * ids in unstored_ are the state these steps share: giveKeys writes keys, uploadFailed removes
 * them, uploaded marks rows to write, and storeKeys writes them. uploadClips is meant to run
 * before send, since a clip without a key is sent with an empty "video". The music list and the
 * audio player are kept apart from this path and only lend send a music id.
 */
#include "publishing/IWJorvShowPubEngine.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "kit/base/DateFormat.h"
#include "kit/runtime/Clock.h"
#include "net/IWHttpService.h"
#include "net/IWMediaUrl.h"
#include "objectstore/IWQiniuManager.h"
#include "player/IWAudioPlayer.h"
#include "ui/StringIW.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An empty key counts as no key, so giveKeys gives such a clip a fresh one.
bool hasKey(const IWDBJvVideos& clip) {
    return clip.qn_key && !clip.qn_key->empty();
}

// Puts a Code in this engine's domain, so callers can tell these failures from the HTTP service's.
kit::Error ownError(IWJorvShowPubEngine::Code code, std::string description) {
    return kit::Error{IWJorvShowPubEngine::kErrorDomain, code, std::move(description)};
}

}  // namespace

// The constructor is private and the object is owned by a shared_ptr from the start, because the
// callbacks use weak_from_this and shared_from_this.
std::shared_ptr<IWJorvShowPubEngine> IWJorvShowPubEngine::create(Target target) {
    return std::shared_ptr<IWJorvShowPubEngine>(new IWJorvShowPubEngine(target));
}

// Stops any preview, so the player does not go on playing after its engine has gone.
IWJorvShowPubEngine::~IWJorvShowPubEngine() {
    stopMusic();
}

// A clip whose id the table knows is replaced whole by its stored row; a clip without an id, or
// one the table lacks, is kept as given. unstored_ named ids of the former list, so it is emptied.
void IWJorvShowPubEngine::setVideos(std::vector<IWDBJvVideos> videos) {
    for (auto& clip : videos) {
        if (!clip.video_id) continue;
        if (auto stored = videoManager_.getVideo(*clip.video_id)) clip = *stored;
    }
    videos_ = std::move(videos);
    unstored_.clear();
}

// nullptr when there are no clips or the first one has no id.
std::shared_ptr<const kit::Image> IWJorvShowPubEngine::firstCover(kit::Size size) {
    if (videos_.empty() || !videos_.front().video_id) return nullptr;
    return videoManager_.getVideCover(*videos_.front().video_id, size);
}

// -- Music -----------------------------------------------------------------------------------

void IWJorvShowPubEngine::loadMusicList(kit::Completion<IWRespBkMusicList> done) {
    // Shared so that the copyable lambda can hold the completion. The weak pointer keeps the
    // request from keeping the engine alive; the answer is recorded only while the engine lives,
    // but done is always called.
    auto shared = std::move(done).share();
    std::weak_ptr<IWJorvShowPubEngine> weak = weak_from_this();
    IWHttpService::sharedInstance().getBkMusicList(
        [weak, shared](std::optional<IWRespBkMusicList> list, std::optional<kit::Error> error) {
            if (auto self = weak.lock()) {
                // A failed answer assigns nullopt, so a list kept earlier is dropped.
                self->bkMusicList_ = list;
                ++self->musicListAnswers_;
            }
            if (list) return shared(std::move(*list));
            // The fallback when the service gives neither a list nor an error.
            shared(error.value_or(kit::Error{IWHttpService::kErrorDomain, 500, "非法返回数据!"}));
        });
}

std::optional<IWRespBkMusicListDetail> IWJorvShowPubEngine::musicEntry(int64_t bkId) const {
    return musicEntry(bkMusicList_, bkId);
}

std::optional<IWRespBkMusicListDetail> IWJorvShowPubEngine::musicEntry(
    const std::optional<IWRespBkMusicList>& list, int64_t bkId) {
    std::optional<IWRespBkMusicListDetail> found;
    if (!list || !list->list) return found;
    // There is no break, so with duplicate ids the last entry wins.
    for (const auto& entry : *list->list)
        if (entry.bk_id && *entry.bk_id == bkId) found = entry;
    return found;
}

// Any track playing stops even when the id finds nothing.
void IWJorvShowPubEngine::playMusic(int64_t bkId) {
    stopMusic();
    auto entry = musicEntry(bkId);
    auto url = entry ? IWPrimaryMediaUrl(entry->bk_url) : std::nullopt;
    if (!url) return;  // no such entry, or one without a track: nothing to hear
    audioPlayer_ = IWAudioPlayer::create();
    audioPlayer_->playURLWithCache(*url);
}

void IWJorvShowPubEngine::stopMusic() {
    if (!audioPlayer_) return;
    audioPlayer_->dispose();
    audioPlayer_.reset();
}

// -- Upload ----------------------------------------------------------------------------------

std::string IWJorvShowPubEngine::objectKey(kit::Date now, const std::string& uniquePart) {
    // A unique part "abc" gives "jorv_show/<year>/<two-digit month>/abc.mp4".
    return "jorv_show/" + kit::formatDate(now, "yyyy/MM") + "/" + uniquePart + ".mp4";
}

IWJorvShowPubEngine::Attempt IWJorvShowPubEngine::giveKeys() {
    // One time for every clip, so all keys of an attempt share a month folder.
    const kit::Date now = kit::clock().now();
    Attempt attempt;
    for (auto& clip : videos_) {
        if (hasKey(clip)) continue;
        // A fresh UID for each clip keeps the keys apart, and so keeps distinct entries in the
        // keys set and the files map.
        const std::string key = objectKey(now, IWQiniuManager::sharedInstance().getUID());
        // Only a file of the clip folder is ever sent.
        if (!clip.video_name || !IWVideoManagerEngine::isPlainFileName(*clip.video_name))
            attempt.unreadable = true;
        else
            attempt.files[key] = IWVideoManagerEngine::getVideoDocument() / *clip.video_name;
        // An unreadable clip still gets the key, so uploadFailed finds it and takes it off again.
        clip.qn_bucket = kClipBucket;
        clip.qn_key = key;
        attempt.keys.insert(key);
    }
    return attempt;
}

void IWJorvShowPubEngine::uploadClips(ProgressHandler progress, kit::Completion<int64_t> done) {
    auto [table, keys, unreadable] = giveKeys();
    // Nothing to upload: completes with 0 and reports no progress.
    if (keys.empty()) return done(int64_t{0});

    const auto all = static_cast<int64_t>(videos_.size());
    // With 5 clips and 2 new keys, before is 3, so the first report is {3, 5, 0}.
    const int64_t before = all - static_cast<int64_t>(keys.size());
    if (progress) progress({before, all, 0});
    if (unreadable) {
        // One bad clip sinks the whole attempt before anything is sent.
        uploadFailed(keys);
        return done(ownError(kUploadFailed, "a clip is not a file of the clip folder"));
    }

    auto shared = std::move(done).share();
    auto self = shared_from_this();  // the keys reach the rows whatever becomes of the screen
    IWQiniuManager::sharedInstance().uploadFiles(
        table, kClipBucket,
        [progress, before, all](const std::string&, int64_t number, double percent, double) {
            // The store's file count is added to the clips done before, e.g. number 1 gives {4, 5,
            // percent}.
            if (progress) progress({before + number, all, percent});
        },
        [self, keys, shared](const json& results) {
            // Only keys that the results name count as uploaded.
            std::set<std::string> up;
            for (const auto& key : keys)
                if (results.contains(key)) up.insert(key);
            self->uploaded(up, shared);
        },
        [self, keys, shared](const std::string&, const kit::Error& error) {
            self->uploadFailed(keys);
            shared(ownError(kUploadFailed, error.description));
        });
}

void IWJorvShowPubEngine::uploaded(const std::set<std::string>& keys,
                                   kit::Completion<int64_t> done) {
    for (const auto& clip : videos_)
        if (clip.video_id && clip.qn_key && keys.count(*clip.qn_key))
            unstored_.insert(*clip.video_id);
    // Also fails for rows left over from an earlier attempt that still refuse their key.
    if (!storeKeys()) return done(ownError(kKeysNotStored, "a clip's row did not take its key"));
    done(static_cast<int64_t>(keys.size()));
}

void IWJorvShowPubEngine::uploadFailed(const std::set<std::string>& keys) {
    // Every clip of the attempt goes up again next time, including any already stored.
    for (auto& clip : videos_) {
        if (clip.qn_key && keys.count(*clip.qn_key)) {
            clip.qn_key.reset();
            clip.qn_bucket.reset();
        }
    }
}

// A row is crossed off only when its update succeeds, so a later call writes just the rows that
// remain.
bool IWJorvShowPubEngine::storeKeys() {
    for (const auto& clip : videos_) {
        if (!clip.video_id || !unstored_.count(*clip.video_id)) continue;
        if (videoManager_.updateVideo(clip, *clip.video_id)) unstored_.erase(*clip.video_id);
    }
    return unstored_.empty();
}

// -- Sending ---------------------------------------------------------------------------------

std::optional<std::string> IWJorvShowPubEngine::videosJson(const std::vector<IWDBJvVideos>& videos,
                                                           const Subtitles& subtitles) {
    json list = json::array();
    for (const auto& clip : videos) {
        // A clip without a key is sent with an empty "video".
        json entry = {{"video", clip.qn_key.value_or("")}};
        // A clip recorded without a fix has no place; it is not put at 0°, 0°.
        if (clip.lat && clip.lng && std::isfinite(*clip.lat) && std::isfinite(*clip.lng)) {
            entry["lng"] = *clip.lng;
            entry["lat"] = *clip.lat;
        }
        if (clip.video_id) {
            auto it = subtitles.find(*clip.video_id);
            // A subtitle that is missing, null or blank is left out.
            if (it != subtitles.end() && it->second && !IW::isEmpty(*it->second))
                entry["video_subtitle"] = *it->second;
        }
        list.push_back(std::move(entry));
    }
    try {
        // dump throws on text that is not valid UTF-8; that becomes nullopt.
        return list.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

void IWJorvShowPubEngine::send(const std::string& intro, std::optional<int64_t> bkId,
                               kit::Completion<int64_t> done) {
    // Rows left without their key by an earlier upload are written here before anything is
    // registered.
    if (!storeKeys()) return done(ownError(kKeysNotStored, "a clip's row did not take its key"));
    // A show without its clips would be published empty.
    auto list = videosJson(videos_, subtitles_);
    if (!list || list->empty())
        return done(ownError(kNoClipList, "the clip list cannot be written"));
    json parameters = json::object();
    parameters["videos_json"] = *list;
    parameters["show_intro"] = intro;
    // Music on with no entry of that id: nothing played, so nothing is claimed.
    if (bkId)
        if (auto entry = musicEntry(*bkId)) parameters["bk_id"] = *entry->bk_id;

    auto answered = [shared = std::move(done).share()](int64_t identifier,
                                                       std::optional<kit::Error> error) {
        if (error) return shared(std::move(*error));
        // The service's failure marker is checked before the general test for identifiers that are
        // not positive.
        if (identifier == IWHttpService::kFailedIdentifier)
            return shared(kit::Error{IWHttpService::kErrorDomain, 500, "非法返回数据!"});
        // Taken, but not named: there is no show to share or to open.
        if (identifier <= 0) return shared(ownError(kNoIdentifier, "the answer names nothing"));
        shared(identifier);
    };
    // Both requests take the same parameters; only the target picks which one is sent.
    if (target_ == Target::travels)
        IWHttpService::sharedInstance().pubTravels(parameters, std::move(answered));
    else
        IWHttpService::sharedInstance().pubJorvShow(parameters, std::move(answered));
}
