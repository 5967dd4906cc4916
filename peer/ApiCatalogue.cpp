/*
 * Builds the path-to-handler table of the application API. Every endpoint is a closure made by one
 * wrapper: it checks the token first and turns a failed check into a refusal. For endpoints that
 * need an account, it then refuses a token naming no user. Only after that does it call the
 * handler with the uid (empty for a client token) and the time. The other local factories only
 * adapt a ShowStore member or a method of this class to that handler shape. Upload tokens, private
 * download links and publications are validated here before the object or show store is used.
 */
#include "peer/ApiCatalogue.h"

#include "peer/ObjectStore.h"
#include "peer/ShowStore.h"
#include "peer/UserCentre.h"

namespace jvpeer {

using nlohmann::json;

// Only references are kept, so the three stores must outlive the catalogue, and the catalogue must
// outlive the endpoints, which capture this.
ApiCatalogue::ApiCatalogue(const UserCentre& users, ShowStore& shows, ObjectStore& objects)
    : users_(users), shows_(shows), objects_(objects) {}

std::map<std::string, ApiCatalogue::Endpoint> ApiCatalogue::endpoints() {
    // Token admits any valid token, client credentials included; Account also needs the check to
    // yield a uid.
    enum class Needs { Token, Account };
    using Handler = std::function<json(const wire::Fields&, const std::string& uid, double now)>;
    // The endpoint copies the handler and the requirement, and captures this.
    auto guarded = [this](Needs needs, Handler handler) -> Endpoint {
        return [this, needs, handler](const wire::Fields& f, double now) {
            auto check = users_.checkToken(f, now);
            if (!check.valid) {
                // Status and text come from the check's refusal, with 401 and a fixed text when it
                // carries neither.
                return wire::refusal(check.refusal.value("server_status", 401),
                                     check.refusal.value("error_description", "access_token无效"));
            }
            if (needs == Needs::Account && !check.uid) return wire::refusal(401, "请先登录");
            // For Account endpoints a uid is present here; only Token endpoints can pass the empty
            // default.
            return handler(f, check.uid.value_or(""), now);
        };
    };
    // The adapters capture guarded by reference, which holds only because they are all called
    // before endpoints() returns; the closures they build copy this and the member pointer.
    auto reading = [&](json (ShowStore::*op)(const wire::Fields&) const) {
        return guarded(Needs::Token, [this, op](const wire::Fields& f, const std::string&, double) {
            return (shows_.*op)(f);
        });
    };
    // For lists of the caller's own records: the store receives only the uid, not the request
    // fields.
    auto mine = [&](json (ShowStore::*op)(const std::string&) const) {
        return guarded(Needs::Account, [this, op](const wire::Fields&, const std::string& uid,
                                                  double) { return (shows_.*op)(uid); });
    };
    // For checks about the caller: the store gets both the fields and the uid.
    auto checking = [&](json (ShowStore::*op)(const wire::Fields&, const std::string&) const) {
        return guarded(Needs::Account, [this, op](const wire::Fields& f, const std::string& uid,
                                                  double) { return (shows_.*op)(f, uid); });
    };
    // One factory serves an on/off pair of paths; the flag picks which action the store takes.
    auto like = [&](bool on) {
        return guarded(Needs::Account, [this, on](const wire::Fields& f, const std::string& uid,
                                                  double) { return shows_.like(f, uid, on); });
    };
    auto collect = [&](bool on) {
        return guarded(Needs::Account,
                       [this, on](const wire::Fields& f, const std::string& uid, double now) {
                           return shows_.collect(f, uid, now, on);
                       });
    };
    auto attention = [&](bool on) {
        return guarded(Needs::Account, [this, on](const wire::Fields& f, const std::string& uid,
                                                  double) { return shows_.attention(f, uid, on); });
    };
    // travels picks publishTravels over publishShow at the end of publish().
    auto publishing = [&](bool travels) {
        return guarded(Needs::Account,
                       [this, travels](const wire::Fields& f, const std::string& uid, double now) {
                           return publish(f, uid, now, travels);
                       });
    };
    // std::map orders the paths, and a path listed twice would keep only its first endpoint.
    // "comment_userful" is a Token endpoint, so its store call can receive an empty uid.
    return {
        {"api/jorv/index/get_jorv_show_recommend_list", reading(&ShowStore::recommendList)},
        {"api/jorv/user/get_user_info", reading(&ShowStore::userInfo)},
        {"api/jorv/other/report",
         guarded(Needs::Account, [this](const wire::Fields& f, const std::string& uid,
                                        double now) { return shows_.report(f, uid, now); })},
        {"api/jorv/travels/get_travels_detail", reading(&ShowStore::travelsDetail)},
        {"api/jorv/travels/footprint", reading(&ShowStore::footprint)},
        {"api/jorv/travels/pub_travels", publishing(true)},
        {"api/jorv/user/my_jorv_show_list", mine(&ShowStore::myShowList)},
        {"api/jorv/user/my_jorv_show_collect_list", mine(&ShowStore::myCollectList)},
        {"api/jorv/scenic/get_scenic_by_geo", reading(&ShowStore::scenicByGeo)},
        {"api/jorv/jorv_show/get_jorv_show_list", reading(&ShowStore::showList)},
        {"api/jorv/jorv_show/get_jorv_show_detail", reading(&ShowStore::showDetail)},
        {"api/jorv/jorv_show/get_scenic_area_list", reading(&ShowStore::scenicAreaList)},
        {"api/jorv/jorv_show/pub_jorv_show", publishing(false)},
        {"api/jorv/jorv_show/like_jorv_show", like(true)},
        {"api/jorv/jorv_show/un_like_jorv_show", like(false)},
        {"api/jorv/jorv_show/collect_jorv_show", collect(true)},
        {"api/jorv/jorv_show/un_collect_jorv_show", collect(false)},
        {"api/jorv/jorv_show/get_bkmusiclist",
         guarded(Needs::Token, [this](const wire::Fields&, const std::string&,
                                      double) { return shows_.bkMusicList(); })},
        {"uc/user/cmnt/get_type_1_comment_list", reading(&ShowStore::commentList)},
        {"uc/user/cmnt/comment",
         guarded(Needs::Account, [this](const wire::Fields& f, const std::string& uid,
                                        double now) { return shows_.comment(f, uid, now); })},
        {"uc/user/cmnt/comment_userful",
         guarded(Needs::Token, [this](const wire::Fields& f, const std::string& uid,
                                      double) { return shows_.commentUseful(f, uid); })},
        {"api/utils/qiniu/get_upload_token",
         guarded(Needs::Account, [this](const wire::Fields& f, const std::string& uid,
                                        double now) { return uploadToken(f, uid, now); })},
        {"api/utils/qiniu/get_private_down_url",
         guarded(Needs::Token, [this](const wire::Fields& f, const std::string&,
                                      double now) { return privateDownUrl(f, now); })},
        {"uc/user/attention/attention_user", attention(true)},
        {"uc/user/attention/un_attention_user", attention(false)},
        {"uc/user/attention/attention_user_check", checking(&ShowStore::attentionUserCheck)},
        {"uc/user/attention/get_attention_user_list", mine(&ShowStore::attentionUserList)},
        {"uc/user/link/link_biz_check", checking(&ShowStore::linkBizCheck)},
    };
}

// The uid is unused. A key is refused when it is empty, contains ".." anywhere or starts with '/'.
// So "a/b.mp4" passes, but "/a" and "a..b" do not.
json ApiCatalogue::uploadToken(const wire::Fields& f, const std::string&, double now) const {
    auto key = wire::text(f, "key");
    if (!key || key->empty()) return wire::refusal(400, "缺少参数：key");
    if (key->find("..") != std::string::npos || key->front() == '/')
        return wire::refusal(400, "参数错误：key");
    auto type = wire::text(f, "type");
    // The type arrives as text and must parse as an integer naming a known bucket. A missing type,
    // a non-numeric type and an unknown bucket all give the same refusal.
    auto bucket = type ? wire::integer(*type) : std::nullopt;
    if (!bucket || !objects_.bucketName(static_cast<int>(*bucket)))
        return wire::refusal(400, "参数错误：type");
    return wire::success({{"uptoken", objects_.uploadToken(static_cast<int>(*bucket), *key, now)}});
}

json ApiCatalogue::privateDownUrl(const wire::Fields& f, double now) const {
    auto url = wire::text(f, "url");
    if (!url || url->empty()) return wire::refusal(400, "缺少参数：url");
    // When the store will not sign the address, the answer is a 400 with no URL.
    auto signedUrl = objects_.signPrivateUrl(*url, now);
    if (!signedUrl) return wire::refusal(400, "只能签发私有空间的地址");
    return wire::success({{"url", *signedUrl}});
}

json ApiCatalogue::publish(const wire::Fields& f, const std::string& uid, double now,
                           bool travels) {
    auto text = wire::text(f, "videos_json");
    if (!text || text->empty()) return wire::refusal(400, "缺少参数：videos_json");
    // Unparsable text becomes a null json, so it fails the array check with the same 400 as a
    // non-array or an empty list.
    json list = wire::parseJson(*text).value_or(json());
    if (!list.is_array() || list.empty()) return wire::refusal(400, "参数错误：videos_json");
    std::vector<ShowStore::Clip> clips;
    // Any bad entry refuses the whole publication; the show store is reached only after every clip
    // has passed.
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("video") || !entry["video"].is_string())
            return wire::refusal(400, "参数错误：videos_json");
        // A clip made without a fix comes without a place: both keys absent, never one alone.
        const bool placed = entry.contains("lng") || entry.contains("lat");
        // Either key requires both, and both must be numbers. For example, {"video":"v","lat":1}
        // is refused, while {"video":"v"} is taken as a clip with no place.
        if (placed && !(entry.contains("lng") && entry["lng"].is_number() &&
                        entry.contains("lat") && entry["lat"].is_number()))
            return wire::refusal(400, "参数错误：videos_json");
        ShowStore::Clip clip;
        clip.video = entry["video"].get<std::string>();
        if (placed) {
            clip.lng = entry["lng"].get<double>();
            clip.lat = entry["lat"].get<double>();
            // The bounds are inclusive: lat 90 and lng -180 pass, but lat 90.5 does not.
            if (*clip.lat < -90 || *clip.lat > 90 || *clip.lng < -180 || *clip.lng > 180)
                return wire::refusal(400, "参数错误：videos_json");
        }
        // A subtitle is optional, but a present one must be text; a null value counts as present
        // and is refused.
        if (entry.contains("video_subtitle")) {
            if (!entry["video_subtitle"].is_string())
                return wire::refusal(400, "参数错误：videos_json");
            clip.subtitle = entry["video_subtitle"].get<std::string>();
        }
        // Each clip's object must already exist in bucket 1; the first missing one is named in a
        // 404.
        if (!objects_.hasObject(1, clip.video))
            return wire::refusal(404, "视频文件不存在：" + clip.video);
        clips.push_back(std::move(clip));
    }
    return travels ? shows_.publishTravels(clips, f, uid, now)
                   : shows_.publishShow(clips, f, uid, now);
}

}  // namespace jvpeer
