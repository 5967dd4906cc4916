#pragma once
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peer/ApiCatalogue.h"
#include "peer/AppStore.h"
#include "peer/IcyStation.h"
#include "peer/MediaLibrary.h"
#include "peer/ObjectStore.h"
#include "peer/PeerClock.h"
#include "peer/PeerRequest.h"
#include "peer/PeerScript.h"
#include "peer/ShowStore.h"
#include "peer/UploadHost.h"
#include "peer/UserCentre.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace jvpeer {

// The test peer: a real HTTP server standing in for the API host. It serves the OAuth and
// user-centre endpoints (form-encoded POST, JSON answers):
//   uc/oauth2/authorize, uc/oauth2/access_token, uc/user/user/get_user_info,
//   uc/user/user/check_phone, uc/user/user/edit_user_info, uc/sms/sms/check_phone_code,
//   uc/sms/sms/send_phone_code
// and the application API (ApiCatalogue.h), whose answers carry "server_status" as text.
// and, for tests and the demo only, GET peer/sms/last_code?phone=..&phone_zone=.. (answered to
// loopback callers alone) with the last SMS code sent to a phone.
//
// Seed format (every key optional; seeding adds to what is there):
//   {"now": 1781503200,                  // the peer clock, seconds since 1970
//    "access_token_lifetime": 7200, "refresh_token_lifetime": 2592000,
//    "code_lifetime": 600, "sms_code_lifetime": 600,
//    "clients": [{"client_id": "...", "client_secret": "..."}],
//    "users": [{"uid": "u-alice", "id": 1001, "username": "alice", "password": "...",
//               "email": "...", "phone": "13800138000", "phone_zone": "86",
//               "create_time": "2026-01-01 08:00:00", "status": 1, "nick_name": "...",
//               "avatar_large": "...", "avatar_small": "...", "gender": 2,
//               "address_normal": "...",
//               "social": [{"auth_type": "wx", "uid": "...", "access_token": "..."}]}],
//    "sms_codes": [{"phone": "...", "phone_zone": "86", "code": "123456", "expires_in": 600}],
//    "tokens": [{"access_token": "...", "client_id": "...", "uid": "...", "expires_in": 7200,
//                "refresh_token": "...", "refresh_expires_in": 2592000}],
// the application's content (users by uid; identifiers are 64-bit integers):
//    "scenic_areas": [{"scenic_id": 7, "scenic_name": "...", "scenic_type": 1,
//                      "scenic_cover_200x200": "https://...", "lat": 30.25, "lng": 120.15}],
//    "bk_music": [{"bk_id": 1, "bk_name": "...", "bk_url": "music/1.mp3"}],
//    "shows": [{"show_id": 101, "uid": "u-alice", "show_intro": "...", "scenic_id": 7,
//               "video": "jorv_show/2026/06/a.mp4", "video_cover_640x380": "...",
//               "video_cover_480x640": "...", "video_cover_290x190": "...", "video_cover": "...",
//               "video_group": 0, "video_time": 15, "video_type": 1, "video_rotate": 0,
//               "count_view": 0, "count_like": 0, "lat": 30.25, "lng": 120.15,
//               "create_time": "2026-06-01 10:00:00", "bk_id": 1, "avinfo": {...},
//               "parent_show_id": 100, "cmnt_link_id": 0, "like_biz_link_id": 0,
//               "collect_biz_link_id": 0,            // 0 or absent: the peer picks one
//               "liked_by": ["u-bob"],              // count_like defaults to its size
//               "collected_by": ["u-bob", {"uid": "...", "collect_time": "..."}]}],
//    "travels": [{"travels_id": 9, "uid": "u-alice",
//                 "stops": [{"show_id": 101, "travel_time": "...", "travel_intro": "...",
//                            "img_list": ["img/1.jpg"],
//                            "lat": 30.26, "lng": 120.15,   // the stop's own place, or null:
//                            "scenic_name": "断桥残雪"}]}],  // no position (the show's else)
//    "comments": [{"cmnt_id": 1, "cmnt_link_id": 5001, "uid": "u-bob", "comment": "...",
//                  "star": 0, "create_time": "...", "parent_cmnt_id": 0, "count_useful": 0}],
//    "follows": [{"follower": "u-bob", "followed": "u-alice"}],
// and the object store (ObjectStore.h):
//    "objects": ["jorv_show/2026/06/a.mp4", {"bucket": 2, "key": "avatar/x_large.jpg"}],
//    "object_store": {"access_key": "...", "secret_key": "...", "token_lifetime": 3600,
//                     "url_lifetime": 3600, "buckets": {"1": "jorvista-private", "2": "..."}},
//    "media_hosts": {"primary": "https://...", "secondary": "https://..."},
// and the application store's lookup service (AppStore.h):
//    "store_apps": [{"id": "1083712467", "version": "1.2.0", "trackViewUrl": "https://..."}]}
// The object store's upload host is served under <root>upload/ (UploadHost.h); its scripts go
// by the same paths ("upload/", "upload/blocks", "upload/files").
// It also answers GET "lookup?id=..." (the store) and the web pages of WebPages.h as HTML.
// Without "media_hosts" the peer serves as both: <root>media/public/ and <root>media/private/.
// Whatever the seed says, the peer answers GET on those two paths from media() (MediaLibrary.h).
class Peer {
public:
    // What one request may carry. Every body read whole is a form (the largest, a show's
    // videos_json, is a few KiB).
    static constexpr size_t kMaxBodyBytes = 1 << 20;  // past it: 413
    // The upload host's bodies are streamed to disk: a 4 MiB block, or a file of up to 4 MiB
    // with its multipart framing.
    static constexpr size_t kMaxUploadBodyBytes = (4 << 20) + (64 << 10);
    static constexpr size_t kMaxHeaderCount = 100;  // past either: 431
    static constexpr size_t kMaxHeaderBytes = 32 << 10;

    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Listens on host (loopback by default) and port (0: any free one). Throws on failure.
    void start(const std::string& host = "127.0.0.1", int port = 0);
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    void seed(const nlohmann::json& state);
    void seedFromFile(const std::filesystem::path& file);  // throws with the file's name

    PeerClock& clock() { return clock_; }
    UserCentre& userCentre() { return userCentre_; }
    ShowStore& shows() { return shows_; }
    ObjectStore& objectStore() { return objectStore_; }
    MediaLibrary& media() { return media_; }
    AppStore& appStore() { return appStore_; }
    UploadHost& uploads() { return uploads_; }
    // The same public media paths answered with an "ICY 200 OK" status line (IcyStation.h).
    std::string icyBaseUrl() const { return icy_ ? icy_->baseUrl() : std::string(); }

    // Scripting, by path without the leading "/". A later script for a path replaces the earlier.
    void script(const std::string& path, PeerScript script);
    void clearScripts();

    std::vector<PeerRequest> requests() const;
    std::vector<PeerRequest> requestsTo(const std::string& path) const;
    void clearRequests();

    std::optional<std::string> lastSmsCode(const std::string& phone,
                                           const std::string& zone = "86") const;

private:
    using Endpoint = std::function<nlohmann::json(const UserCentre::Fields&, double now)>;

    void handle(const httplib::Request& request, httplib::Response& response);
    void handleUpload(const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader& reader);
    std::optional<PeerScript> takeScript(const std::string& path);
    void waitFor(double seconds);

    PeerClock clock_;
    UserCentre userCentre_;
    ObjectStore objectStore_;
    ShowStore shows_;
    ApiCatalogue catalogue_;
    MediaLibrary media_;
    AppStore appStore_;
    UploadHost uploads_;
    std::unique_ptr<IcyStation> icy_;
    std::map<std::string, Endpoint> endpoints_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopRequested_ = false;
    std::map<std::string, PeerScript> scripts_;
    std::vector<PeerRequest> log_;
};

}  // namespace jvpeer
