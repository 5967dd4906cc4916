#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class ViewController;

// The social-share SDK that fronts WeChat, QQ and Weibo. Headless: it keeps what the app hands
// it at start-up, in order, and answers the open-URL hand-off for the callback schemes of the
// platforms registered with it. The keys and secrets it keeps are read back by tests only; it
// never prints them. Process-wide; the test reset forgets everything.
class ShareSDK {
public:
    enum class Registration { appKey, weiboSSO, wechat, qq };

    // One call the app made, with its arguments in the order it passed them.
    struct Call {
        Registration what;
        std::vector<std::string> arguments;
    };
    using Observer = std::function<void(const Call&)>;

    static ShareSDK& shared();

    // -- Social sign-in -------------------------------------------------------------------
    // The platforms by the SDK's own identifiers.
    enum class Platform : int { sinaWeibo = 1, wechatSession = 22, qq = 24 };
    // A signed-in social account: the platform's user identifier and access token.
    struct SocialAccount {
        std::string uid;
        std::string accessToken;
    };
    // What a platform's sign-in comes to: the response code (200 authorised) and, with 200,
    // the account. There is no WeChat, QQ or Weibo here: a test or the demo scripts it.
    struct LoginOutcome {
        int responseCode = 200;
        SocialAccount account;
    };
    // One sign-in the app asked for, with the screen it named as presenter (by type name) and
    // whether it asked to present over it.
    struct LoginRequest {
        Platform platform;
        std::string presenterType;
        bool presentsOver = false;
    };
    using LoginCompletion = std::function<void(int responseCode)>;

    void setLoginOutcome(Platform platform, LoginOutcome outcome);
    // Runs the platform's sign-in handler: done hears the response code on a later turn of the
    // main loop; an unscripted platform answers 403 (not authorised). On 200 the account is
    // kept among the signed-in social accounts before done runs.
    void login(Platform platform, const std::shared_ptr<ViewController>& presenter,
               bool presentsOver, LoginCompletion done);
    // The SDK's dictionary of signed-in social accounts, by platform.
    std::optional<SocialAccount> socialAccount(Platform platform) const;
    std::vector<LoginRequest> loginRequests() const;

    void registerApp(const std::string& appKey);
    void connectSinaWeiboSSO(const std::string& appKey, const std::string& appSecret,
                             const std::string& redirectUrl);
    void connectWechat(const std::string& appId, const std::string& appSecret,
                       const std::string& url);
    void connectQQ(const std::string& appId, const std::string& appKey, const std::string& url);

    // A URL another app opened this one with: true when it is a callback of a platform
    // registered here. The schemes: the WeChat application identifier itself, "tencent" and the
    // QQ identifier, "QQ" and the QQ identifier as (at least) 8 uppercase hexadecimal digits,
    // and "wb" and the Weibo application key. Schemes compare without regard to case.
    bool handleOpenURL(const std::string& url);

    std::vector<Call> calls() const;
    std::vector<std::string> handledURLs() const;  // those answered true, in order
    // Tells the observer of each call as it is made (tests check what had happened by then).
    void setObserver(Observer observer);

    // The callback schemes of what has been registered so far.
    std::vector<std::string> callbackSchemes() const;

    void reset();

private:
    ShareSDK() = default;
    void record(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<std::string> handled_;
    std::optional<std::string> wechatAppId_;
    std::optional<std::string> qqAppId_;
    std::optional<std::string> weiboAppKey_;
    Observer observer_;
    std::map<Platform, LoginOutcome> loginOutcomes_;
    std::map<Platform, SocialAccount> socialAccounts_;
    std::vector<LoginRequest> loginRequests_;
};

}  // namespace kit
