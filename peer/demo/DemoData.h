#pragma once
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace jvpeer {

class Peer;

// The content a person sees when the app runs against the peer without a server of its own:
// thirty shows across eight scenic areas (西湖, 黄山, 九寨沟, 故宫, 张家界, 丽江古城, 鼓浪屿,
// 泰山) with Chinese descriptions, views, likes, collections and comment threads with replies,
// twelve users with avatars, background music and three travels with their stops.
//
// Its media are real files, each made the first time it is asked for, in a folder the caller
// gives, and reused by later starts: an MP4 clip per show (drawn scenes that differ per area and
// per show), covers cut from each clip's first frame (640x380, 480x640, 290x190 and a 300x300
// stop cover), avatars (100x100 and 400x400), 200x200 scenic covers and short WAV tracks. The
// peer serves them on its media hosts (MediaLibrary.h); the clips sit in the private bucket
// behind signed addresses.
class DemoData {
public:
    struct Client {
        std::string clientId, clientSecret;
    };
    struct Options {
        std::filesystem::path mediaFolder;  // required; created when missing
        // The clips' size and length. The demo draws 640x360 at 15 frames a second for two
        // seconds; tests ask for tiny clips to stay fast. Sides must be even.
        int clipWidth = 640, clipHeight = 360, clipFrames = 30, framesPerSecond = 15;
        // Seconds since 1970 that the content is dated against (shows from the last weeks);
        // nullopt: the system clock.
        std::optional<double> now;
        // The OAuth clients allowed to ask for tokens (the app's client identifier and secret).
        std::vector<Client> clients;
        // The password of the demo account (user name "demo") and of every seeded user.
        std::string password = "jorvista";
        // How many shows, newest first (1 to 30); fewer leave out the comments on the others
        // and the travels that stop at them.
        int showCount = 30;
    };

    // Every key of the content in the peer's seed format (Peer.h); avatars and scenic covers
    // are absolute addresses under primaryHost ("http://127.0.0.1:<port>/media/public/").
    static nlohmann::json seed(const std::string& primaryHost, const Options& options);

    // Registers every media file on the peer's media hosts, to be made in options.mediaFolder
    // when first asked for, and the clips as objects of the private bucket. A folder made for
    // another clip size is emptied first. Throws when the folder cannot be written; a file that
    // cannot be made later answers 404.
    static void installMedia(Peer& peer, const Options& options);

    // seed + installMedia on a started peer.
    static void install(Peer& peer, const Options& options);

    // A peer listening on loopback (an ephemeral port) with the demo content, its clock
    // following the system clock (or standing at options.now when given).
    static std::unique_ptr<Peer> start(const Options& options);

    // Relative keys, as the answers carry them.
    static std::string coverKey(int64_t showId, const std::string& size);  // "640x380", ...
    static std::string stopCoverKey(int64_t showId);
    static std::string videoKey(int64_t showId, const std::string& createTime);
    static std::string avatarKey(const std::string& uid, bool large);
    static std::string scenicCoverKey(int64_t scenicId);
    static std::string musicKey(int64_t bkId);
};

}  // namespace jvpeer
