#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peer/Wire.h"

namespace jvpeer {

class UserCentre;

// The application's content on the API host, in memory: scenic areas, shows with their likes and
// collections, travels and their stops, comment threads with replies and useful votes, background
// music, follows between users, and reports. Accounts stay in the user centre; this store reads
// names, avatars and numeric ids from it.
//
// Every operation takes the request's form fields, the caller's account ("" for a
// client-credentials token; the catalogue has already checked the token and refuses operations
// that need an account) and the peer's clock, and returns the answer object.
class ShowStore {
public:
    using Fields = wire::Fields;

    explicit ShowStore(const UserCentre& users);

    // Seed keys (see Peer.h): "scenic_areas", "shows", "travels", "comments", "bk_music",
    // "follows". Throws std::invalid_argument naming a malformed entry.
    void seed(const nlohmann::json& state);

    // One clip of a publication, already checked against the object store.
    struct Clip {
        std::string video;
        std::optional<double> lng, lat;  // both or neither
        std::optional<std::string> subtitle;
    };

    // Reading.
    nlohmann::json recommendList(const Fields& f) const;
    nlohmann::json userInfo(const Fields& f) const;
    nlohmann::json showList(const Fields& f) const;
    nlohmann::json showDetail(const Fields& f) const;
    nlohmann::json scenicAreaList(const Fields& f) const;
    nlohmann::json scenicByGeo(const Fields& f) const;
    nlohmann::json travelsDetail(const Fields& f) const;
    nlohmann::json footprint(const Fields& f) const;
    nlohmann::json bkMusicList() const;
    nlohmann::json commentList(const Fields& f) const;
    nlohmann::json myShowList(const std::string& uid) const;
    nlohmann::json myCollectList(const std::string& uid) const;
    nlohmann::json attentionUserList(const std::string& uid) const;
    nlohmann::json attentionUserCheck(const Fields& f, const std::string& uid) const;
    nlohmann::json linkBizCheck(const Fields& f, const std::string& uid) const;

    // Changing.
    nlohmann::json like(const Fields& f, const std::string& uid, bool on);
    nlohmann::json collect(const Fields& f, const std::string& uid, double now, bool on);
    nlohmann::json attention(const Fields& f, const std::string& uid, bool on);
    nlohmann::json comment(const Fields& f, const std::string& uid, double now);
    nlohmann::json commentUseful(const Fields& f, const std::string& uid);
    nlohmann::json report(const Fields& f, const std::string& uid, double now);
    // The answers carry "show_id" and "travels_id".
    nlohmann::json publishShow(const std::vector<Clip>& clips, const Fields& f,
                               const std::string& uid, double now);
    nlohmann::json publishTravels(const std::vector<Clip>& clips, const Fields& f,
                                  const std::string& uid, double now);

    // For tests and the demo.
    bool isLiked(int64_t showId, const std::string& uid) const;
    bool isCollected(int64_t showId, const std::string& uid) const;
    bool isFollowing(const std::string& followerUid, const std::string& followedUid) const;
    std::optional<nlohmann::json> show(int64_t showId) const;  // as the detail answer shows it
    std::optional<nlohmann::json> commentById(int64_t cmntId) const;
    size_t reportCount() const;

private:
    struct Scenic {
        int64_t id = 0;
        std::string name;
        int64_t type = 1;
        std::optional<std::string> cover;
        std::optional<double> lat, lng;
    };
    struct Show {
        int64_t id = 0;
        std::string ownerUid;
        std::optional<std::string> intro;
        std::optional<int64_t> scenicId;
        std::optional<std::string> video, cover640x380, cover480x640, cover290x190, cover;
        int64_t videoGroup = 0, videoTime = 0, videoType = 1, videoRotate = 0, countView = 0,
                countLike = 0;
        std::optional<double> lat, lng;
        std::string createTime;
        std::optional<int64_t> travelsId, bkId, parentId;
        std::optional<nlohmann::json> avinfo;
        int64_t cmntLinkId = 0, likeLinkId = 0, collectLinkId = 0;
        std::set<std::string> likedBy;
        std::map<std::string, std::string> collectedBy;  // uid -> when
        std::vector<int64_t> children;
    };
    struct Stop {
        int64_t showId = 0;
        std::optional<std::string> travelTime, travelIntro;
        nlohmann::json imgList = nlohmann::json::array();
        // Where the stop was, when it names a place of its own instead of its show's; a stop
        // seeded with "lat": null was recorded without a position and answers none.
        std::optional<double> lat, lng;
        bool withoutPosition = false;
        std::optional<std::string> placeName;
    };
    struct Travel {
        int64_t id = 0;
        std::string ownerUid;
        std::vector<Stop> stops;
    };
    struct Comment {
        int64_t id = 0;
        int64_t linkId = 0;
        std::string uid;
        std::string text;
        int64_t star = 0;
        std::string createTime;
        std::optional<int64_t> parentId;
        int64_t countUseful = 0;
        std::set<std::string> usefulBy;
    };
    struct Music {
        int64_t id = 0;
        std::string name, url;
    };
    struct Report {
        int64_t id;
        std::string uid, bizCode;
        int64_t bizId, type;
        std::string createTime;
    };

    // Rows, with the store locked.
    nlohmann::json showJson(const Show& s) const;
    nlohmann::json commentJson(const Comment& c) const;
    nlohmann::json userJson(const std::string& uid) const;
    nlohmann::json stopJson(const Show& s, const Stop* stop) const;
    int64_t countComments(const Show& s) const;
    std::optional<int64_t> userId(const std::string& uid) const;
    std::optional<std::string> uidForUserId(int64_t id) const;
    const Show* findShow(int64_t id) const;
    Show* findShow(int64_t id);
    const Scenic* findScenic(int64_t id) const;
    std::vector<const Show*> listedShows() const;  // top-level shows, newest first
    std::optional<int64_t> nearestScenic(double lat, double lng) const;
    int64_t newShow(const Clip& clip, const std::string& uid, const Fields& f, double now);
    int64_t nextId(int64_t& counter);

    const UserCentre& users_;
    mutable std::mutex mutex_;
    std::map<int64_t, Scenic> scenics_;
    std::map<int64_t, Show> shows_;
    std::map<int64_t, Travel> travels_;
    std::map<int64_t, Comment> comments_;
    std::map<int64_t, Music> music_;
    std::set<std::pair<std::string, std::string>> follows_;  // (follower uid, followed uid)
    std::vector<Report> reports_;
    int64_t lastShowId_ = 0, lastTravelsId_ = 0, lastCommentId_ = 0, lastLinkId_ = 0,
            lastReportId_ = 0;
};

}  // namespace jvpeer
