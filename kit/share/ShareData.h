#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class Image;
class ViewController;

// The targets the share SDK posts to, by its own names.
namespace ShareTarget {
inline constexpr const char* wechatSession = "wxsession";
inline constexpr const char* wechatTimeline = "wxtimeline";
inline constexpr const char* sina = "sina";
inline constexpr const char* qzone = "qzone";
inline constexpr const char* qq = "qq";
}  // namespace ShareTarget

enum class ShareOutcome { success, cancel, failure };

// What the SDK hands back once the target has answered.
struct ShareResponse {
    ShareOutcome outcome = ShareOutcome::success;
    std::vector<std::string> targets;
    std::optional<std::string> message;  // why it failed, when it did
};

// A link entry of the extra configuration: the web page a target opens, and its title.
struct ShareLinkEntry {
    std::optional<std::string> url;
    std::optional<std::string> title;
    bool operator==(const ShareLinkEntry&) const = default;
};

struct ShareLocation {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    bool operator==(const ShareLocation&) const = default;
};

// One post as the SDK received it, with the extra configuration as it stood then.
struct SharePost {
    std::vector<std::string> targets;
    std::optional<std::string> text;
    std::shared_ptr<const Image> image;
    std::optional<ShareLocation> location;
    bool hasMediaResource = false;
    bool hasPresenter = false;
    std::map<std::string, ShareLinkEntry> entries;  // by target name
    std::optional<std::string> title;
};

// The share SDK's shared share-data object: the extra configuration (a link entry for each of
// "qq", "qzone", "wxsession" and "wxtimeline", and a title of its own that Weibo uses) and the
// data service that posts a share. Nothing leaves the process: each post is recorded and
// answered with the next outcome a test or the demo scripted (success when none is), on a later
// turn of the main loop. Values set on the configuration stay until they are overwritten or the
// process state is reset. Main thread only.
class ShareData {
public:
    using Completion = std::function<void(const ShareResponse& response)>;

    static ShareData& shared();

    // The link entry of a target; made empty on first use.
    ShareLinkEntry& entry(const std::string& target) { return entries_[target]; }
    const std::map<std::string, ShareLinkEntry>& entries() const { return entries_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    // Posts to the targets. A target the SDK does not know fails; so does an empty list.
    // done runs once, on a later turn of the main loop.
    void post(std::vector<std::string> targets, std::optional<std::string> text,
              std::shared_ptr<const Image> image, std::optional<ShareLocation> location,
              bool withMediaResource, std::weak_ptr<ViewController> presenter, Completion done);

    // The outcomes of the next posts, in order; each post takes one.
    void scriptOutcomes(std::vector<ShareOutcome> outcomes);
    const std::vector<SharePost>& posts() const { return posts_; }

    static bool isKnownTarget(const std::string& target);
    void reset();

private:
    ShareData() = default;
    std::map<std::string, ShareLinkEntry> entries_;
    std::optional<std::string> title_;
    std::deque<ShareOutcome> scripted_;
    std::vector<SharePost> posts_;
};

}  // namespace kit
