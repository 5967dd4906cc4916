// The endpoints' side of ShowStore: reading the form, answering from the stored state and
// changing it.
#include <algorithm>
#include <limits>

#include "peer/ShowStore.h"
#include "peer/UserCentre.h"

namespace jvpeer {

using nlohmann::json;

namespace {

// Each key table names the fields one endpoint answers with. pick copies them in from a full row
// built by showJson, commentJson or userJson, and drops any the row lacks.
const char* const kRecommendKeys[] = {"show_id",     "show_intro",          "scenic_id",
                                      "scenic_name", "video_cover_640x380", "count_view",
                                      "count_like",  "count_comments",      "create_time"};
// The show list rows, which add the owner's fields; comment_list is attached separately.
const char* const kListKeys[] = {
    "show_id",    "id",          "nick_name",           "avatar_small", "video_group",
    "show_intro", "scenic_name", "video_cover_290x190", "video_type",   "count_view",
    "count_like", "create_time", "count_comments"};
// The detail answer, the widest subset: video, link ids, position, avinfo, bk_url and children.
const char* const kDetailKeys[] = {"show_id",
                                   "id",
                                   "nick_name",
                                   "avatar_small",
                                   "show_intro",
                                   "video_cover_480x640",
                                   "video",
                                   "video_group",
                                   "video_time",
                                   "video_type",
                                   "video_rotate",
                                   "count_view",
                                   "count_like",
                                   "cmnt_link_id",
                                   "count_comments",
                                   "like_biz_link_id",
                                   "collect_biz_link_id",
                                   "scenic_id",
                                   "scenic_name",
                                   "lng",
                                   "lat",
                                   "create_time",
                                   "travels_id",
                                   "avinfo",
                                   "bk_url",
                                   "child_show_list"};
// The caller's own shows need no owner fields, so none are listed here.
const char* const kMyKeys[] = {"show_id",     "video_group",         "show_intro",
                               "scenic_name", "video_cover_290x190", "count_view",
                               "count_like",  "count_comments",      "create_time"};
// Collected shows carry their owner; collect_time is added by myCollectList itself.
const char* const kCollectKeys[] = {"show_id",     "video_group",         "show_intro",
                                    "scenic_name", "video_cover_290x190", "id",
                                    "nick_name",   "avatar_small"};
// For the comment list: reply_id but not reply_user_id, plus star and count_useful.
const char* const kCommentKeys[] = {
    "cmnt_id",       "id",          "nick_name", "avatar_small",    "comment",
    "star",          "create_time", "reply_id",  "reply_nick_name", "reply_avatar_small",
    "reply_comment", "count_useful"};
// For the comment preview inside show list rows: reply_user_id instead of reply_id, and no star or
// count_useful.
const char* const kRowCommentKeys[] = {"cmnt_id",
                                       "id",
                                       "nick_name",
                                       "avatar_small",
                                       "comment",
                                       "create_time",
                                       "reply_user_id",
                                       "reply_nick_name",
                                       "reply_avatar_small",
                                       "reply_comment"};
// userInfo's fields include "city"; the followed-users list below does not.
const char* const kUserKeys[] = {"id",          "nick_name",  "avatar_small",    "avatar_large",
                                 "count_shows", "count_fans", "count_attention", "city"};
const char* const kAttentionKeys[] = {"id",          "nick_name",  "avatar_large",   "avatar_small",
                                      "count_shows", "count_fans", "count_attention"};

// A key missing from the row is left out rather than written as null: a show without an intro has
// no "show_intro".
template <size_t N>
json pick(const json& row, const char* const (&keys)[N]) {
    json out = json::object();
    for (const char* key : keys)
        if (auto it = row.find(key); it != row.end()) out[key] = *it;
    return out;
}

// A 400 refusal whose message ends with the field's name.
json badParameter(const std::string& name) {
    return wire::refusal(400, "参数错误：" + name);
}

// An identifier field: the value, or the refusal to answer with.
struct IdField {
    std::optional<int64_t> value;
    json refusal;
};

// Absent and empty text are treated alike. An optional field then returns nothing, a required one
// a 400 for the missing key, and text that wire::integer rejects a 400 naming the key.
IdField idField(const wire::Fields& f, const std::string& key, bool required = true) {
    auto text = wire::text(f, key);
    if (!text || text->empty()) {
        if (!required) return {std::nullopt, json()};
        return {std::nullopt, wire::refusal(400, "缺少参数：" + key)};
    }
    auto value = wire::integer(*text);
    if (!value) return {std::nullopt, badParameter(key)};
    return {value, json()};
}

// first holds the page number until page() turns it into an offset; pages count from 0 and hold 10
// rows by default.
struct Page {
    size_t first = 0, size = 10;
    json refusal;
};

// Each key must lie within 0..1000000 when given. page=2 with page_size=20 gives first = 40, so
// rows 40..59; page_size=0 yields empty pages.
Page page(const wire::Fields& f) {
    Page p;
    for (const char* key : {"page", "page_size"}) {
        auto field = idField(f, key, false);
        if (!field.refusal.is_null()) {
            p.refusal = field.refusal;
            return p;
        }
        if (!field.value) continue;
        if (*field.value < 0 || *field.value > 1000000) {
            p.refusal = badParameter(key);
            return p;
        }
        (std::string(key) == "page" ? p.first : p.size) = static_cast<size_t>(*field.value);
    }
    p.first *= p.size;
    return p;
}

// A start past the end gives an empty list and the end is clamped: 25 rows with first 20 and size
// 10 give rows 20..24.
template <class T>
std::vector<T> slice(const std::vector<T>& all, const Page& p) {
    if (p.first >= all.size()) return {};
    auto end = std::min(all.size(), p.first + p.size);
    return std::vector<T>(all.begin() + static_cast<long>(p.first),
                          all.begin() + static_cast<long>(end));
}

// The common answer of the toggles and checks: {"status": 1} when something changed or holds,
// otherwise 0.
json status(bool value) {
    return wire::success({{"status", value ? 1 : 0}});
}

// Only space, tab, CR and LF count as blank; an empty text is blank too.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The page is cut from the top-level shows, newest first.
json ShowStore::recommendList(const Fields& f) const {
    Page p = page(f);
    if (!p.refusal.is_null()) return p.refusal;
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const Show* s : slice(listedShows(), p))
        list.push_back(pick(showJson(*s), kRecommendKeys));
    return wire::success({{"list", list}});
}

// "user_id" is the numeric id, mapped back to a uid through the user centre; an unknown id gets a
// 404.
json ShowStore::userInfo(const Fields& f) const {
    auto id = idField(f, "user_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    auto uid = uidForUserId(*id.value);
    if (!uid) return wire::refusal(404, "用户不存在");
    return wire::success(pick(userJson(*uid), kUserKeys));
}

// All form checks run before the lock is taken, so a malformed request never waits for the store.
// "type" picks the list: 1 and 2 take every show in the area, 3 only shows in a travel, 4 and 5
// shows whose video_type equals the type.
json ShowStore::showList(const Fields& f) const {
    Page p = page(f);
    if (!p.refusal.is_null()) return p.refusal;
    auto scenicId = idField(f, "scenic_id", false);
    auto type = idField(f, "type", false);
    auto commentSize = idField(f, "comment_size", false);
    for (const auto* field : {&scenicId, &type, &commentSize})
        if (!field->refusal.is_null()) return field->refusal;
    // lat and lng must parse when given, but nothing below uses them.
    for (const char* key : {"lat", "lng"}) {
        auto text = wire::text(f, key);
        if (text && !text->empty() && !wire::number(*text)) return badParameter(key);
    }
    int64_t kind = type.value.value_or(1);
    if (kind < 1 || kind > 5) return badParameter("type");
    if (commentSize.value && *commentSize.value < 0) return badParameter("comment_size");

    std::lock_guard lock(mutex_);
    // An unknown scenic id gets a 404; with no scenic id, the area is every top-level show.
    if (scenicId.value && !findScenic(*scenicId.value)) return wire::refusal(404, "景区不存在");
    std::vector<const Show*> area;
    for (const Show* s : listedShows())
        if (!scenicId.value || s->scenicId == scenicId.value) area.push_back(s);
    auto has = [&](auto predicate) { return std::any_of(area.begin(), area.end(), predicate); };
    // The display flags describe the whole area, before the type filter or paging.
    json answer = {
        {"display_travels", has([](const Show* s) { return s->travelsId.has_value(); }) ? 1 : 0},
        {"display_wall", has([](const Show* s) { return s->videoType == 4; }) ? 1 : 0},
        {"display_live", has([](const Show* s) { return s->videoType == 5; }) ? 1 : 0}};

    std::vector<const Show*> chosen;
    for (const Show* s : area) {
        bool fits = kind == 1 || kind == 2 || (kind == 3 && s->travelsId) ||
                    (kind >= 4 && s->videoType == kind);
        if (fits) chosen.push_back(s);
    }
    if (kind == 1)  // the most liked first; newest among equals
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const Show* a, const Show* b) { return a->countLike > b->countLike; });
    json list = json::array();
    // Each row gets a preview of its thread: newest comments first, at most comment_size of them.
    // The default size of 0 gives an empty comment_list, and comment_size 2 on a thread of 5 gives
    // its 2 newest.
    for (const Show* s : slice(chosen, p)) {
        json row = pick(showJson(*s), kListKeys);
        std::vector<const Comment*> thread;
        for (const auto& [id, c] : comments_)
            if (c.linkId == s->cmntLinkId) thread.push_back(&c);
        std::sort(thread.begin(), thread.end(), [](const Comment* a, const Comment* b) {
            return a->createTime != b->createTime ? a->createTime > b->createTime : a->id > b->id;
        });
        json comments = json::array();
        for (size_t i = 0;
             i < thread.size() && i < static_cast<size_t>(commentSize.value.value_or(0)); ++i)
            comments.push_back(pick(commentJson(*thread[i]), kRowCommentKeys));
        row["comment_list"] = comments;
        list.push_back(std::move(row));
    }
    answer["list"] = list;
    return wire::success(answer);
}

// Looks a show up by id, so child clips, which the lists leave out, are found here too.
json ShowStore::showDetail(const Fields& f) const {
    auto id = idField(f, "show_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    const Show* s = findShow(*id.value);
    if (!s) return wire::refusal(404, "视频不存在");
    return wire::success(pick(showJson(*s), kDetailKeys));
}

// The keyword matches any byte-wise substring of the name, and an empty keyword matches all. Rows
// come in scenic id order, without paging.
json ShowStore::scenicAreaList(const Fields& f) const {
    std::string keyword = wire::text(f, "keyword").value_or("");
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, s] : scenics_) {
        if (!keyword.empty() && s.name.find(keyword) == std::string::npos) continue;
        json row = {{"scenic_id", s.id}, {"scenic_name", s.name}};
        if (s.cover) row["scenic_cover_200x200"] = *s.cover;
        list.push_back(std::move(row));
    }
    return wire::success({{"list", list}});
}

// A missing or unparsable coordinate stays empty and is refused like one out of range; the bounds
// themselves are accepted.
json ShowStore::scenicByGeo(const Fields& f) const {
    std::optional<double> lat, lng;
    if (auto t = wire::text(f, "lat")) lat = wire::number(*t);
    if (auto t = wire::text(f, "lng")) lng = wire::number(*t);
    if (!lat || *lat < -90 || *lat > 90) return badParameter("lat");
    if (!lng || *lng < -180 || *lng > 180) return badParameter("lng");
    std::lock_guard lock(mutex_);
    auto id = nearestScenic(*lat, *lng);
    // The 404 means no scenic area with a position lies within 5 km.
    if (!id) return wire::refusal(404, "附近没有景区");
    const Scenic& s = scenics_.at(*id);
    return wire::success({{"scenic_id", s.id}, {"scenic_name", s.name}, {"scenic_type", s.type}});
}

// Stops come in stored order, and a stop whose show no longer resolves is skipped. "id" is the
// owner's numeric id, present only when the user centre knows the owner.
json ShowStore::travelsDetail(const Fields& f) const {
    auto id = idField(f, "travels_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    auto t = travels_.find(*id.value);
    if (t == travels_.end()) return wire::refusal(404, "游记不存在");
    json list = json::array();
    for (const Stop& stop : t->second.stops)
        if (const Show* s = findShow(stop.showId)) list.push_back(stopJson(*s, &stop));
    json answer = {{"travels_id", t->second.id}, {"list", list}};
    if (auto owner = userId(t->second.ownerUid)) answer["id"] = *owner;
    return wire::success(answer);
}

json ShowStore::footprint(const Fields& f) const {
    auto id = idField(f, "show_id");
    if (!id.value) return id.refusal;
    int64_t travelsId = 0;
    std::string owner;
    {
        std::lock_guard lock(mutex_);
        const Show* s = findShow(*id.value);
        if (!s) return wire::refusal(404, "视频不存在");
        if (s->travelsId) {
            travelsId = *s->travelsId;
        } else {
            owner = s->ownerUid;
        }
    }
    if (travelsId != 0) return travelsDetail({{"travels_id", std::to_string(travelsId)}});
    // A show outside any travel: the uploader's trail of shows, oldest first.
    std::lock_guard lock(mutex_);
    // Reversing the newest-first list gives the uploader's top-level shows oldest first.
    auto shows = listedShows();
    std::reverse(shows.begin(), shows.end());
    json list = json::array();
    for (const Show* s : shows)
        if (s->ownerUid == owner) list.push_back(stopJson(*s, nullptr));
    json answer = {{"list", list}};
    if (auto ownerId = userId(owner)) answer["id"] = *ownerId;
    return wire::success(answer);
}

json ShowStore::bkMusicList() const {
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, m] : music_)
        list.push_back({{"bk_id", m.id}, {"bk_name", m.name}, {"bk_url", m.url}});
    return wire::success({{"list", list}});
}

// cmnt_link_id is checked before paging, so a missing link is reported first.
json ShowStore::commentList(const Fields& f) const {
    auto link = idField(f, "cmnt_link_id");
    if (!link.value) return link.refusal;
    Page p = page(f);
    if (!p.refusal.is_null()) return p.refusal;
    std::lock_guard lock(mutex_);
    // A link no show owns gets a 404, while a known link with no comments answers an empty list.
    if (std::none_of(shows_.begin(), shows_.end(),
                     [&](const auto& s) { return s.second.cmntLinkId == *link.value; }))
        return wire::refusal(404, "评论不存在");
    std::vector<const Comment*> thread;
    for (const auto& [id, c] : comments_)
        if (c.linkId == *link.value) thread.push_back(&c);
    std::sort(thread.begin(), thread.end(), [](const Comment* a, const Comment* b) {
        return a->createTime != b->createTime ? a->createTime > b->createTime : a->id > b->id;
    });
    json list = json::array();
    for (const Comment* c : slice(thread, p))
        list.push_back(pick(commentJson(*c), kCommentKeys));
    // count_comments is the size of the whole thread, not of the page.
    return wire::success({{"cmnt_link_id", *link.value},
                          {"count_comments", static_cast<int64_t>(thread.size())},
                          {"list", list}});
}

// Lists only top-level shows, newest first, without paging.
json ShowStore::myShowList(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const Show* s : listedShows())
        if (s->ownerUid == uid) list.push_back(pick(showJson(*s), kMyKeys));
    return wire::success({{"list", list}});
}

// Scans every show, children included. Sorts by collect time text, newest first; the stable sort
// keeps equal times in ascending show id order.
json ShowStore::myCollectList(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, const Show*>> collected;
    for (const auto& [id, s] : shows_)
        if (auto it = s.collectedBy.find(uid); it != s.collectedBy.end())
            collected.push_back({it->second, &s});
    std::stable_sort(collected.begin(), collected.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    json list = json::array();
    for (const auto& [when, s] : collected) {
        json row = pick(showJson(*s), kCollectKeys);
        row["collect_time"] = when;
        list.push_back(std::move(row));
    }
    return wire::success({{"list", list}});
}

// follows_ is ordered by (follower, followed) uid, so rows come in followed-uid text order.
// Follows naming users the centre does not know are skipped.
json ShowStore::attentionUserList(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [follower, followed] : follows_)
        if (follower == uid && users_.user(followed))
            list.push_back(pick(userJson(followed), kAttentionKeys));
    return wire::success({{"list", list}});
}

// followed_id is numeric and mapped to a uid; an unknown id gets a 404 rather than status 0.
json ShowStore::attentionUserCheck(const Fields& f, const std::string& uid) const {
    auto id = idField(f, "followed_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    auto followed = uidForUserId(*id.value);
    if (!followed) return wire::refusal(404, "用户不存在");
    return status(follows_.count({uid, *followed}) > 0);
}

// The id may be a like link or a collect link. The first show in id order holding it as either one
// decides the answer.
json ShowStore::linkBizCheck(const Fields& f, const std::string& uid) const {
    auto id = idField(f, "biz_link_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    for (const auto& [showId, s] : shows_) {
        if (s.likeLinkId == *id.value) return status(s.likedBy.count(uid) > 0);
        if (s.collectLinkId == *id.value) return status(s.collectedBy.count(uid) > 0);
    }
    return status(false);  // no such link: it does not exist for anyone
}

// Liking twice or unliking a show not liked changes nothing and answers status 0. The count is
// clamped at 0, since a seeded count_like may be below the number of likers: a seeded 0 with one
// liker stays 0 after unliking.
json ShowStore::like(const Fields& f, const std::string& uid, bool on) {
    auto id = idField(f, "show_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    Show* s = findShow(*id.value);
    if (!s) return wire::refusal(404, "视频不存在");
    bool changed = on ? s->likedBy.insert(uid).second : s->likedBy.erase(uid) > 0;
    if (changed) s->countLike = std::max<int64_t>(0, s->countLike + (on ? 1 : -1));
    return status(changed);
}

// When collecting, no comma is searched for, so the whole text must be one integer; uncollecting
// splits "3,17,42" into 3, 17 and 42.
json ShowStore::collect(const Fields& f, const std::string& uid, double now, bool on) {
    auto text = wire::text(f, "show_id");
    if (!text || text->empty()) return wire::refusal(400, "缺少参数：show_id");
    // Uncollecting takes a list "3,17,42"; every show must exist or nothing changes.
    std::vector<int64_t> ids;
    size_t start = 0;
    while (true) {
        size_t comma = on ? std::string::npos : text->find(',', start);
        auto id = wire::integer(std::string_view(*text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!id) return badParameter("show_id");
        ids.push_back(*id);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Every id is checked before any is changed, so an unknown id leaves all collections as they
    // were.
    std::lock_guard lock(mutex_);
    for (int64_t id : ids)
        if (!findShow(id)) return wire::refusal(404, "视频不存在");
    // emplace does not overwrite, so collecting again keeps the first collect time. The status is
    // 1 when any show changed.
    bool changed = false;
    for (int64_t id : ids) {
        Show* s = findShow(id);
        changed |= on ? s->collectedBy.emplace(uid, wire::dateText(now)).second
                      : s->collectedBy.erase(uid) > 0;
    }
    return status(changed);
}

// A self-follow is refused; a repeated follow or unfollow answers status 0.
json ShowStore::attention(const Fields& f, const std::string& uid, bool on) {
    auto id = idField(f, "followed_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    auto followed = uidForUserId(*id.value);
    if (!followed) return wire::refusal(404, "用户不存在");
    if (*followed == uid) return wire::refusal(400, "不能关注自己");
    bool changed =
        on ? follows_.insert({uid, *followed}).second : follows_.erase({uid, *followed}) > 0;
    return status(changed);
}

// Form checks (link, optional parent, non-blank text) come before the lock; the thread and parent
// are checked under it. The text is stored as sent, untrimmed, and star stays 0.
json ShowStore::comment(const Fields& f, const std::string& uid, double now) {
    auto link = idField(f, "cmnt_link_id");
    if (!link.value) return link.refusal;
    auto parent = idField(f, "parent_cmnt_id", false);
    if (!parent.refusal.is_null()) return parent.refusal;
    auto text = wire::text(f, "comment");
    if (!text || blank(*text)) return wire::refusal(400, "评论内容不能为空");
    std::lock_guard lock(mutex_);
    if (std::none_of(shows_.begin(), shows_.end(),
                     [&](const auto& s) { return s.second.cmntLinkId == *link.value; }))
        return wire::refusal(404, "评论不存在");
    Comment c;
    // 0 stands for "no comment replied to", as a form cannot leave a number out otherwise.
    if (parent.value && *parent.value != 0) {
        // The parent must belong to the same thread as the new comment.
        auto p = comments_.find(*parent.value);
        if (p == comments_.end() || p->second.linkId != *link.value)
            return wire::refusal(404, "回复的评论不存在");
        c.parentId = *parent.value;
    }
    // The id is drawn only after every check passes, so a refused request uses up no comment id.
    c.id = nextId(lastCommentId_);
    c.linkId = *link.value;
    c.uid = uid;
    c.text = *text;
    c.createTime = wire::dateText(now);
    comments_[c.id] = c;
    return wire::success({{"cmnt_id", c.id}});
}

json ShowStore::commentUseful(const Fields& f, const std::string& uid) {
    auto id = idField(f, "cmnt_id");
    if (!id.value) return id.refusal;
    std::lock_guard lock(mutex_);
    auto c = comments_.find(*id.value);
    if (c == comments_.end()) return wire::refusal(404, "评论不存在");
    // A signed-in user's vote counts once; a signed-out vote cannot be told apart and counts.
    bool counted = uid.empty() || c->second.usefulBy.insert(uid).second;
    if (counted) ++c->second.countUseful;
    return status(counted);
}

// report_type must be 1, 2 or 99, and biz_code must be exactly "jv_jorv_show"; an absent biz_code
// compares unequal and is refused. Only shows can be reported, and the uid may be "".
json ShowStore::report(const Fields& f, const std::string& uid, double now) {
    auto bizId = idField(f, "biz_id");
    if (!bizId.value) return bizId.refusal;
    auto type = idField(f, "report_type");
    if (!type.value) return type.refusal;
    if (*type.value != 1 && *type.value != 2 && *type.value != 99)
        return badParameter("report_type");
    auto code = wire::text(f, "biz_code");
    if (code != "jv_jorv_show") return badParameter("biz_code");
    std::lock_guard lock(mutex_);
    if (!findShow(*bizId.value)) return wire::refusal(404, "视频不存在");
    int64_t id = nextId(lastReportId_);
    reports_.push_back({id, uid, *code, *bizId.value, *type.value, wire::dateText(now)});
    return wire::success({{"report_id", id}});
}

// Runs under the caller's lock. A clip's subtitle replaces the form's show_intro. bk_id is parsed
// here without a lookup; the publishing methods have already checked it.
int64_t ShowStore::newShow(const Clip& clip, const std::string& uid, const Fields& f, double now) {
    Show s;
    s.id = nextId(lastShowId_);
    s.ownerUid = uid;
    if (auto intro = wire::text(f, "show_intro"); intro && !intro->empty()) s.intro = *intro;
    if (clip.subtitle) s.intro = *clip.subtitle;
    s.video = clip.video;
    // The store derives its covers from the video under keys of its own.
    std::string stem = clip.video.substr(0, clip.video.rfind('.'));
    s.cover640x380 = stem + "_640x380.jpg";
    s.cover480x640 = stem + "_480x640.jpg";
    s.cover290x190 = stem + "_290x190.jpg";
    s.cover = stem + "_cover.jpg";
    s.lat = clip.lat;
    s.lng = clip.lng;
    // A scenic area is attached only when both coordinates are present and some area lies within 5
    // km.
    if (clip.lat && clip.lng) s.scenicId = nearestScenic(*clip.lat, *clip.lng);
    s.createTime = wire::dateText(now);
    if (auto bk = wire::text(f, "bk_id"); bk && !bk->empty()) s.bkId = wire::integer(*bk);
    // Three fresh links in a fixed order: comment, like, collect.
    s.cmntLinkId = nextId(lastLinkId_);
    s.likeLinkId = nextId(lastLinkId_);
    s.collectLinkId = nextId(lastLinkId_);
    int64_t id = s.id;
    shows_[id] = std::move(s);
    return id;
}

// The music is checked before any show is made, so a refusal creates nothing. The first clip
// becomes the listed show, and each further clip becomes its child, hidden from lists and counts
// but shown in child_show_list.
json ShowStore::publishShow(const std::vector<Clip>& clips, const Fields& f, const std::string& uid,
                            double now) {
    if (clips.empty()) return wire::refusal(400, "没有视频");
    auto bk = idField(f, "bk_id", false);
    if (!bk.refusal.is_null()) return bk.refusal;
    std::lock_guard lock(mutex_);
    if (bk.value && !music_.count(*bk.value)) return wire::refusal(404, "背景音乐不存在");
    int64_t first = newShow(clips.front(), uid, f, now);
    for (size_t i = 1; i < clips.size(); ++i) {
        int64_t child = newShow(clips[i], uid, f, now);
        shows_.at(child).parentId = first;
        shows_.at(first).children.push_back(child);
    }
    return wire::success({{"show_id", first}});
}

// Each clip becomes a separate top-level show marked with the travel's id. Its stop takes the
// current time and the clip's subtitle; stopJson falls back to the show's intro when the subtitle
// is absent.
json ShowStore::publishTravels(const std::vector<Clip>& clips, const Fields& f,
                               const std::string& uid, double now) {
    if (clips.empty()) return wire::refusal(400, "没有视频");
    auto bk = idField(f, "bk_id", false);
    if (!bk.refusal.is_null()) return bk.refusal;
    std::lock_guard lock(mutex_);
    if (bk.value && !music_.count(*bk.value)) return wire::refusal(404, "背景音乐不存在");
    Travel t;
    t.id = nextId(lastTravelsId_);
    t.ownerUid = uid;
    for (const Clip& clip : clips) {
        Stop stop;
        stop.showId = newShow(clip, uid, f, now);
        shows_.at(stop.showId).travelsId = t.id;
        stop.travelTime = wire::dateText(now);
        stop.travelIntro = clip.subtitle;
        t.stops.push_back(std::move(stop));
    }
    int64_t id = t.id;
    travels_[id] = std::move(t);
    return wire::success({{"travels_id", id}});
}

}  // namespace jvpeer
