/*
 * Holds the peer's show content in memory and turns it into answer rows. seed loads a JSON state
 * under the lock in dependency order, throwing std::invalid_argument prefixed "seed: " at the
 * first malformed entry. It reads scenic areas and music first, then shows (checked against both
 * and against the user centre), then a pass that fills link ids and parent ties, then travels,
 * comments and follows. The private row builders and lookups expect the caller to hold mutex_; the
 * test accessors at the end take it themselves. Ids come from per-kind counters raised past every
 * seeded id, so later ids do not reuse a seeded one.
 */
#include "peer/ShowStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "peer/UserCentre.h"

namespace jvpeer {

using nlohmann::json;

namespace {

// Returns the exception rather than throwing it, so callers write `throw bad(...)`; the "seed: "
// prefix marks every seeding error.
std::invalid_argument bad(const std::string& what) {
    return std::invalid_argument("seed: " + what);
}

// Checks that the entry is an object first, since seed lists may hold any JSON. A float such as
// 3.0 or a numeric text is refused, because is_number_integer is false for them.
int64_t requiredId(const json& e, const char* key, const std::string& what) {
    if (!e.is_object() || !e.contains(key) || !e[key].is_number_integer())
        throw bad(what + " needs an integer \"" + key + "\"");
    return e[key].get<int64_t>();
}

// An absent key and an explicit null both mean "not given"; any other non-integer value throws.
std::optional<int64_t> optionalId(const json& e, const char* key, const std::string& what) {
    if (!e.contains(key) || e[key].is_null()) return std::nullopt;
    if (!e[key].is_number_integer()) throw bad(what + ": \"" + key + "\" must be an integer");
    return e[key].get<int64_t>();
}

// An empty text counts as given and comes back as "", unlike requiredText.
std::optional<std::string> optionalText(const json& e, const char* key, const std::string& what) {
    if (!e.contains(key) || e[key].is_null()) return std::nullopt;
    if (!e[key].is_string()) throw bad(what + ": \"" + key + "\" must be a text");
    return e[key].get<std::string>();
}

// Absent, null and "" all throw, so a "scenic_name": "" entry is refused.
std::string requiredText(const json& e, const char* key, const std::string& what) {
    auto v = optionalText(e, key, what);
    if (!v || v->empty()) throw bad(what + " needs a text \"" + key + "\"");
    return *v;
}

// Accepts integers and floats alike and hands both back as double.
std::optional<double> optionalNumber(const json& e, const char* key, const std::string& what) {
    if (!e.contains(key) || e[key].is_null()) return std::nullopt;
    if (!e[key].is_number()) throw bad(what + ": \"" + key + "\" must be a number");
    return e[key].get<double>();
}

// A missing value leaves the key out of the row altogether instead of writing a null.
void setIfPresent(json& row, const char* key, const std::optional<std::string>& v) {
    if (v) row[key] = *v;
}
void setIfPresent(json& row, const char* key, const std::optional<int64_t>& v) {
    if (v) row[key] = *v;
}
void setIfPresent(json& row, const char* key, const std::optional<double>& v) {
    if (v) row[key] = *v;
}

}  // namespace

// Only a reference is kept, so the UserCentre must outlive this store.
ShowStore::ShowStore(const UserCentre& users) : users_(users) {}

// Entries are added to what the maps already hold. Scenic areas and music with a repeated id
// replace the earlier one, while a repeated show id throws. Each section checks references only
// against sections read before it, hence this order.
void ShowStore::seed(const json& state) {
    if (!state.is_object()) throw bad("the state must be a JSON object");
    std::lock_guard lock(mutex_);
    // The uid must be a non-empty text that the user centre knows.
    auto knownUser = [this](const json& e, const std::string& what) {
        std::string uid = requiredText(e, "uid", what);
        if (!users_.user(uid)) throw bad(what + " belongs to an unknown user " + uid);
        return uid;
    };
    // A missing key yields an empty array, so a state may leave out any section.
    for (const auto& e : state.value("scenic_areas", json::array())) {
        Scenic s;
        s.id = requiredId(e, "scenic_id", "a scenic area");
        std::string what = "scenic area " + std::to_string(s.id);
        s.name = requiredText(e, "scenic_name", what);
        s.type = optionalId(e, "scenic_type", what).value_or(1);
        s.cover = optionalText(e, "scenic_cover_200x200", what);
        s.lat = optionalNumber(e, "lat", what);
        s.lng = optionalNumber(e, "lng", what);
        // A scenic id seeded twice is replaced silently, unlike a show.
        scenics_[s.id] = std::move(s);
    }
    for (const auto& m : state.value("bk_music", json::array())) {
        Music music;
        music.id = requiredId(m, "bk_id", "a music track");
        std::string what = "music " + std::to_string(music.id);
        music.name = requiredText(m, "bk_name", what);
        music.url = requiredText(m, "bk_url", what);
        music_[music.id] = std::move(music);
    }
    for (const auto& e : state.value("shows", json::array())) {
        Show s;
        s.id = requiredId(e, "show_id", "a show");
        std::string what = "show " + std::to_string(s.id);
        // A show id already present (from this or an earlier seed) is refused.
        if (shows_.count(s.id)) throw bad(what + " seeded twice");
        s.ownerUid = knownUser(e, what);
        s.intro = optionalText(e, "show_intro", what);
        s.scenicId = optionalId(e, "scenic_id", what);
        // The scenic area must already be in scenics_, from this call or an earlier one.
        if (s.scenicId && !scenics_.count(*s.scenicId))
            throw bad(what + " names an unknown scenic area");
        s.video = optionalText(e, "video", what);
        s.cover640x380 = optionalText(e, "video_cover_640x380", what);
        s.cover480x640 = optionalText(e, "video_cover_480x640", what);
        s.cover290x190 = optionalText(e, "video_cover_290x190", what);
        s.cover = optionalText(e, "video_cover", what);
        s.videoGroup = optionalId(e, "video_group", what).value_or(0);
        s.videoTime = optionalId(e, "video_time", what).value_or(0);
        s.videoType = optionalId(e, "video_type", what).value_or(1);
        s.videoRotate = optionalId(e, "video_rotate", what).value_or(0);
        s.countView = optionalId(e, "count_view", what).value_or(0);
        s.lat = optionalNumber(e, "lat", what);
        s.lng = optionalNumber(e, "lng", what);
        // A show without "create_time" gets a fixed default, which also becomes the collect time
        // and stop time of entries that give none of their own.
        s.createTime = optionalText(e, "create_time", what).value_or("2026-01-01 00:00:00");
        s.bkId = optionalId(e, "bk_id", what);
        if (s.bkId && !music_.count(*s.bkId)) throw bad(what + " names an unknown music track");
        s.parentId = optionalId(e, "parent_show_id", what);
        // "avinfo": null counts as present and fails the object check, so it throws rather than
        // meaning "none".
        if (e.contains("avinfo")) {
            if (!e["avinfo"].is_object()) throw bad(what + ": \"avinfo\" must be an object");
            s.avinfo = e["avinfo"];
        }
        // A link id of 0 means "not given"; the pass over all shows below assigns it.
        s.cmntLinkId = optionalId(e, "cmnt_link_id", what).value_or(0);
        s.likeLinkId = optionalId(e, "like_biz_link_id", what).value_or(0);
        s.collectLinkId = optionalId(e, "collect_biz_link_id", what).value_or(0);
        // liked_by is a set, so ["a","a"] counts one liker.
        for (const auto& uid : e.value("liked_by", json::array())) {
            if (!uid.is_string()) throw bad(what + ": \"liked_by\" lists uids");
            s.likedBy.insert(uid.get<std::string>());
        }
        // count_like defaults to the number of distinct likers, but an explicit value is kept as
        // given: two likers with "count_like": 10 answer 10.
        s.countLike =
            optionalId(e, "count_like", what).value_or(static_cast<int64_t>(s.likedBy.size()));
        // A bare uid string takes the show's create time as its collect time; an object needs
        // "uid" and may give "collect_time". A repeated uid keeps the later entry.
        for (const auto& c : e.value("collected_by", json::array())) {
            if (c.is_string()) {
                s.collectedBy[c.get<std::string>()] = s.createTime;
            } else {
                s.collectedBy[requiredText(c, "uid", what + " collection")] =
                    optionalText(c, "collect_time", what).value_or(s.createTime);
            }
        }
        // Raising the counters past seeded ids keeps nextId from handing out a seeded id again.
        lastShowId_ = std::max(lastShowId_, s.id);
        // Given link ids raise the shared link counter too, so generated links land above every
        // seeded one.
        for (int64_t link : {s.cmntLinkId, s.likeLinkId, s.collectLinkId})
            lastLinkId_ = std::max(lastLinkId_, link);
        shows_[s.id] = std::move(s);
    }
    // This runs after all shows are stored, so a parent may appear later in the list than its
    // child. Missing links are filled in show-id order: with a highest given link of 9 and show 1
    // lacking all three, it gets 10, 11 and 12. A child is appended only once to its parent.
    for (auto& [id, s] : shows_) {
        for (int64_t* link : {&s.cmntLinkId, &s.likeLinkId, &s.collectLinkId})
            if (*link == 0) *link = nextId(lastLinkId_);
        if (s.parentId) {
            Show* parent = findShow(*s.parentId);
            if (!parent) throw bad("show " + std::to_string(id) + " names an unknown parent");
            if (std::find(parent->children.begin(), parent->children.end(), id) ==
                parent->children.end())
                parent->children.push_back(id);
        }
    }
    // Each stop must name a stored show, which is then marked with this travel's id; a show listed
    // in two travels keeps the later one.
    for (const auto& e : state.value("travels", json::array())) {
        Travel t;
        t.id = requiredId(e, "travels_id", "a travel");
        std::string what = "travel " + std::to_string(t.id);
        t.ownerUid = knownUser(e, what);
        for (const auto& st : e.value("stops", json::array())) {
            Stop stop;
            stop.showId = requiredId(st, "show_id", what + " stop");
            Show* show = findShow(stop.showId);
            if (!show) throw bad(what + " stops at an unknown show");
            show->travelsId = t.id;
            stop.travelTime = optionalText(st, "travel_time", what);
            stop.travelIntro = optionalText(st, "travel_intro", what);
            // An explicit "lat": null marks a stop recorded without a position. An absent "lat"
            // keeps the show's own position. A lat without lng (or a null lng) throws.
            if (st.contains("lat") && st["lat"].is_null()) {
                stop.withoutPosition = true;
            } else {
                stop.lat = optionalNumber(st, "lat", what + " stop");
                stop.lng = optionalNumber(st, "lng", what + " stop");
                if (stop.lat.has_value() != stop.lng.has_value())
                    throw bad(what + ": a stop's \"lat\" and \"lng\" go together");
            }
            stop.placeName = optionalText(st, "scenic_name", what);
            // img_list must be an array when given; otherwise the stop keeps its empty-array
            // default.
            if (st.contains("img_list")) {
                if (!st["img_list"].is_array()) throw bad(what + ": \"img_list\" must be a list");
                stop.imgList = st["img_list"];
            }
            t.stops.push_back(std::move(stop));
        }
        lastTravelsId_ = std::max(lastTravelsId_, t.id);
        travels_[t.id] = std::move(t);
    }
    // Comments come after the link pass, so their "cmnt_link_id" is matched against every show's
    // final comment link.
    for (const auto& e : state.value("comments", json::array())) {
        Comment c;
        c.id = requiredId(e, "cmnt_id", "a comment");
        std::string what = "comment " + std::to_string(c.id);
        c.linkId = requiredId(e, "cmnt_link_id", what);
        bool threadExists = std::any_of(shows_.begin(), shows_.end(), [&](const auto& s) {
            return s.second.cmntLinkId == c.linkId;
        });
        if (!threadExists) throw bad(what + " is in no show's thread");
        c.uid = knownUser(e, what);
        c.text = requiredText(e, "comment", what);
        // star and count_useful default to 0. usefulBy starts empty, so seeded useful counts carry
        // no voters.
        c.star = optionalId(e, "star", what).value_or(0);
        c.createTime = optionalText(e, "create_time", what).value_or("2026-01-01 00:00:00");
        c.parentId = optionalId(e, "parent_cmnt_id", what);
        // A reply's parent must be in comments_ already and in the same thread, so parents are
        // listed before their replies.
        if (c.parentId &&
            (!comments_.count(*c.parentId) || comments_.at(*c.parentId).linkId != c.linkId))
            throw bad(what + " replies to a comment not seeded before it in its thread");
        c.countUseful = optionalId(e, "count_useful", what).value_or(0);
        lastCommentId_ = std::max(lastCommentId_, c.id);
        comments_[c.id] = std::move(c);
    }
    // follows_ is a set of (follower, followed) pairs, so repeats collapse into one.
    for (const auto& f : state.value("follows", json::array())) {
        std::string follower = requiredText(f, "follower", "a follow");
        std::string followed = requiredText(f, "followed", "a follow");
        if (!users_.user(follower) || !users_.user(followed))
            throw bad("a follow names an unknown user");
        follows_.insert({follower, followed});
    }
}

// Pre-increments, so a counter at 0 hands out 1. At the int64 maximum it throws
// std::overflow_error instead of wrapping.
int64_t ShowStore::nextId(int64_t& counter) {
    if (counter == std::numeric_limits<int64_t>::max()) throw std::overflow_error("ids used up");
    return ++counter;
}

// Returns null for an unknown id. std::map keeps the pointer valid across later inserts.
const ShowStore::Show* ShowStore::findShow(int64_t id) const {
    auto it = shows_.find(id);
    return it == shows_.end() ? nullptr : &it->second;
}

ShowStore::Show* ShowStore::findShow(int64_t id) {
    auto it = shows_.find(id);
    return it == shows_.end() ? nullptr : &it->second;
}

const ShowStore::Scenic* ShowStore::findScenic(int64_t id) const {
    auto it = scenics_.find(id);
    return it == scenics_.end() ? nullptr : &it->second;
}

// Reads the numeric "id" from the user centre's record; an unknown uid gives nullopt.
std::optional<int64_t> ShowStore::userId(const std::string& uid) const {
    auto user = users_.user(uid);
    if (!user) return std::nullopt;
    return (*user)["id"].get<int64_t>();
}

std::optional<std::string> ShowStore::uidForUserId(int64_t id) const {
    return users_.uidForId(id);
}

// An unknown uid yields an empty object, so callers that copy keys only when present copy nothing.
// Text fields are copied only when they are strings, and address_normal goes out as "city". The
// counts come from full scans on each call. count_shows skips child clips, count_fans counts
// followers and count_attention counts those followed.
json ShowStore::userJson(const std::string& uid) const {
    json row = json::object();
    auto user = users_.user(uid);
    if (!user) return row;
    row["id"] = (*user)["id"];
    for (const char* key : {"nick_name", "avatar_small", "avatar_large"})
        if ((*user)[key].is_string()) row[key] = (*user)[key];
    if ((*user)["address_normal"].is_string()) row["city"] = (*user)["address_normal"];
    int64_t shows = 0, fans = 0, attention = 0;
    for (const auto& [id, s] : shows_)
        if (s.ownerUid == uid && !s.parentId) ++shows;
    for (const auto& [follower, followed] : follows_) {
        if (followed == uid) ++fans;
        if (follower == uid) ++attention;
    }
    row["count_shows"] = shows;
    row["count_fans"] = fans;
    row["count_attention"] = attention;
    return row;
}

// Counts replies as well as top-level comments in the thread, by a linear scan.
int64_t ShowStore::countComments(const Show& s) const {
    return std::count_if(comments_.begin(), comments_.end(),
                         [&](const auto& c) { return c.second.linkId == s.cmntLinkId; });
}

// Builds the widest show row; endpoints then pick their own subsets from it. count_comments is
// counted live on each call.
json ShowStore::showJson(const Show& s) const {
    json row = {{"show_id", s.id},
                {"video_group", s.videoGroup},
                {"video_time", s.videoTime},
                {"video_type", s.videoType},
                {"video_rotate", s.videoRotate},
                {"count_view", s.countView},
                {"count_like", s.countLike},
                {"count_comments", countComments(s)},
                {"cmnt_link_id", s.cmntLinkId},
                {"like_biz_link_id", s.likeLinkId},
                {"collect_biz_link_id", s.collectLinkId},
                {"create_time", s.createTime}};
    // Owner fields are copied only when the user centre knows the owner.
    json owner = userJson(s.ownerUid);
    for (const char* key : {"id", "nick_name", "avatar_small"})
        if (owner.contains(key)) row[key] = owner[key];
    setIfPresent(row, "show_intro", s.intro);
    setIfPresent(row, "scenic_id", s.scenicId);
    // scenic_name appears only while the scenic id still resolves.
    if (s.scenicId)
        if (const Scenic* scenic = findScenic(*s.scenicId)) row["scenic_name"] = scenic->name;
    setIfPresent(row, "video", s.video);
    setIfPresent(row, "video_cover_640x380", s.cover640x380);
    setIfPresent(row, "video_cover_480x640", s.cover480x640);
    setIfPresent(row, "video_cover_290x190", s.cover290x190);
    setIfPresent(row, "video_cover", s.cover);
    setIfPresent(row, "lat", s.lat);
    setIfPresent(row, "lng", s.lng);
    setIfPresent(row, "travels_id", s.travelsId);
    if (s.avinfo) row["avinfo"] = *s.avinfo;
    // bk_url appears only when the music track exists; the id itself is not sent.
    if (s.bkId)
        if (auto m = music_.find(*s.bkId); m != music_.end()) row["bk_url"] = m->second.url;
    // child_show_list is always present, empty for a show without children. It lists children in
    // stored order and skips any id that no longer resolves.
    json children = json::array();
    for (int64_t child : s.children)
        if (const Show* c = findShow(child))
            children.push_back({{"show_id", c->id}, {"video_time", c->videoTime}});
    row["child_show_list"] = children;
    return row;
}

// Reply fields appear only when the parent comment is found. The parent's author id goes out as
// reply_user_id, and the author's own id as "id".
json ShowStore::commentJson(const Comment& c) const {
    json row = {{"cmnt_id", c.id},
                {"comment", c.text},
                {"star", c.star},
                {"create_time", c.createTime},
                {"count_useful", c.countUseful}};
    json author = userJson(c.uid);
    for (const char* key : {"id", "nick_name", "avatar_small"})
        if (author.contains(key)) row[key] = author[key];
    if (c.parentId) {
        if (auto parent = comments_.find(*c.parentId); parent != comments_.end()) {
            row["reply_id"] = parent->second.id;
            row["reply_comment"] = parent->second.text;
            json replied = userJson(parent->second.uid);
            if (replied.contains("id")) row["reply_user_id"] = replied["id"];
            if (replied.contains("nick_name")) row["reply_nick_name"] = replied["nick_name"];
            if (replied.contains("avatar_small"))
                row["reply_avatar_small"] = replied["avatar_small"];
        }
    }
    return row;
}

// Starts from the show. The cover falls back to the 290x190 image when the show has no plain
// cover.
json ShowStore::stopJson(const Show& s, const Stop* stop) const {
    json row = {{"show_id", s.id},
                {"video_time", s.videoTime},
                {"like_biz_link_id", s.likeLinkId},
                {"collect_biz_link_id", s.collectLinkId}};
    setIfPresent(row, "video_cover", s.cover ? s.cover : s.cover290x190);
    setIfPresent(row, "video", s.video);
    setIfPresent(row, "lng", s.lng);
    setIfPresent(row, "lat", s.lat);
    setIfPresent(row, "scenic_id", s.scenicId);
    if (s.scenicId)
        if (const Scenic* scenic = findScenic(*s.scenicId)) row["scenic_name"] = scenic->name;
    // A stop overrides the show row. withoutPosition removes lat and lng even when the show has
    // them; a stop's own pair replaces them; placeName replaces scenic_name; time and intro fall
    // back to the show's.
    if (stop) {
        if (stop->withoutPosition) {
            row.erase("lat");
            row.erase("lng");
        } else if (stop->lat && stop->lng) {
            row["lat"] = *stop->lat;
            row["lng"] = *stop->lng;
        }
        setIfPresent(row, "scenic_name", stop->placeName);
        row["travel_time"] = stop->travelTime.value_or(s.createTime);
        setIfPresent(row, "travel_intro", stop->travelIntro ? stop->travelIntro : s.intro);
        row["img_list"] = stop->imgList;
    } else {
        row["travel_time"] = s.createTime;
        setIfPresent(row, "travel_intro", s.intro);
        row["img_list"] = json::array();
    }
    return row;
}

// Child clips are left out. Create times are compared as text, which orders times correctly when
// all share one fixed-width form. Ties go to the higher id: shows 4 and 7 created at the same time
// list 7 first.
std::vector<const ShowStore::Show*> ShowStore::listedShows() const {
    std::vector<const Show*> out;
    for (const auto& [id, s] : shows_)
        if (!s.parentId) out.push_back(&s);
    std::sort(out.begin(), out.end(), [](const Show* a, const Show* b) {
        return a->createTime != b->createTime ? a->createTime > b->createTime : a->id > b->id;
    });
    return out;
}

std::optional<int64_t> ShowStore::nearestScenic(double lat, double lng) const {
    // Within 5 km, by the equirectangular distance, which is close enough at this range.
    constexpr double kEarthRadius = 6371000, kReach = 5000, kRadians = M_PI / 180;
    // Starting bestDistance at the reach makes anything farther than 5 km lose. `<=` lets a later
    // scenic in id order win an exact tie.
    std::optional<int64_t> best;
    double bestDistance = kReach;
    for (const auto& [id, s] : scenics_) {
        // A scenic area without both coordinates can never be chosen.
        if (!s.lat || !s.lng) continue;
        double x = (*s.lng - lng) * kRadians * std::cos((*s.lat + lat) / 2 * kRadians);
        double y = (*s.lat - lat) * kRadians;
        // With only the latitude differing by 0.01°: y ≈ 0.01 × 0.01745 = 1.745e-4 rad, times
        // 6371000 ≈ 1112 m, which is within reach.
        double d = std::sqrt(x * x + y * y) * kEarthRadius;
        if (d <= bestDistance) {
            bestDistance = d;
            best = id;
        }
    }
    return best;
}

// The test accessors lock for themselves; an unknown show answers false.
bool ShowStore::isLiked(int64_t showId, const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const Show* s = findShow(showId);
    return s && s->likedBy.count(uid);
}

bool ShowStore::isCollected(int64_t showId, const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const Show* s = findShow(showId);
    return s && s->collectedBy.count(uid);
}

bool ShowStore::isFollowing(const std::string& followerUid, const std::string& followedUid) const {
    std::lock_guard lock(mutex_);
    return follows_.count({followerUid, followedUid}) > 0;
}

// Returns the full showJson row, before any endpoint's key selection.
std::optional<json> ShowStore::show(int64_t showId) const {
    std::lock_guard lock(mutex_);
    const Show* s = findShow(showId);
    if (!s) return std::nullopt;
    return showJson(*s);
}

std::optional<json> ShowStore::commentById(int64_t cmntId) const {
    std::lock_guard lock(mutex_);
    auto it = comments_.find(cmntId);
    if (it == comments_.end()) return std::nullopt;
    return commentJson(it->second);
}

// Counts every report accepted since construction; seeding adds none.
size_t ShowStore::reportCount() const {
    std::lock_guard lock(mutex_);
    return reports_.size();
}

}  // namespace jvpeer
