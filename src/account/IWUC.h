#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/IWOAuthService.h"
#include "account/IWUCConfig.h"
#include "account/IWUserService.h"
#include "kit/base/Error.h"
#include "kit/base/Singleton.h"
#include "kit/runtime/RunLoop.h"
#include "records/IWAccessToken.h"
#include "records/IWUser.h"

// The app's one account holder: the user-centre configuration and its two services, the
// current access token and the signed-in user. Every app request carries the token it hands out:
// the user's when somebody is signed in, else a client-credentials token it obtains itself.
// Somebody is signed in when user() is non-null. The token and the user are stored through
// IWDBService, whose columns keep the tokens sealed.
//
// A repeating 600 s timer on the main loop keeps the stored token fresh (accessTokenHandle).
// Reads may block the calling thread on a token request or a user fetch; those are bounded by
// the HTTP layer's time limits. Only one token renewal runs at a time: a caller that needs one
// while another is under way waits for it and shares its result.
class IWUC {
public:
    using AuthCompletion = std::function<void(bool ok, std::optional<kit::Error> error)>;

    // The renewal margin of the stored token and the period of the timer, in seconds.
    static constexpr double kRenewalMargin = 600;
    // A sign-in the server accepted whose token could not be stored on the device fails with
    // this text (code 500), so screens can tell it from a refusal.
    static constexpr const char* kNotSavedText = "登录信息保存失败！";
    static constexpr kit::Duration kTimerInterval = std::chrono::minutes(10);

    // Created on first use with the configuration from the app's settings, its timer scheduled
    // on the main loop; lives for the process.
    static IWUC& sharedInstance();
    IWUC(const IWUC&) = delete;
    IWUC& operator=(const IWUC&) = delete;

    std::shared_ptr<IWUCConfig> config() const;
    void setConfig(std::shared_ptr<IWUCConfig> config);  // also creates both services anew
    std::shared_ptr<IWOAuthService> oauthService() const;
    std::shared_ptr<IWUserService> userService() const;

    // The in-memory token while it is valid; otherwise, when the grant mask allows, the result of
    // accessTokenHandle() (may block on a token request) becomes the in-memory token.
    std::shared_ptr<IWAccessToken> accessToken();

    // The cached user; when there is none and the token is a user's, the user fetched (blocking)
    // and stored. nullptr when signed out or when the fetch fails.
    std::shared_ptr<IWUser> user();

    const kit::Timer& timer() const { return *timer_; }

    // Sign-in. Each signs out first, so a failed sign-in leaves the client signed out; on
    // success the user's token is stored and the next reads load it and fetch the user.
    void authorizeByUsername(const std::string& username, const std::string& password,
                             AuthCompletion done);
    void authorizeByPhone(const std::string& phone, const std::optional<std::string>& phoneZone,
                          const std::string& code, AuthCompletion done);
    void authorizeByQQ(const std::string& uid, const std::string& accessToken, AuthCompletion done);
    void authorizeByWeibo(const std::string& uid, const std::string& accessToken,
                          AuthCompletion done);
    void authorizeByWechat(const std::string& uid, const std::string& accessToken,
                           AuthCompletion done);
    void authorizeHandle(IWOAuthAuthType authType, const nlohmann::json& parameters,
                         AuthCompletion done);

    // The token life-cycle step: the stored token while more than 600 s of it remain, else a
    // refresh (when allowed and possible), else a client-credentials token (when allowed and the
    // stored token has no refresh token), else nullptr. A new token is stored: a refreshed one
    // before this returns, a client-credentials one on the main loop's next turn, so the request
    // that needed it is not held up by the commit. A refresh refused as "expired" signs out.
    // Blocking.
    std::shared_ptr<IWAccessToken> accessTokenHandle();

    // Forgets the user and the token in memory and in the database, and the comments marked
    // useful on this device. No server call.
    void logout();

    // Forgets the cached user so that the next user() read fetches it again.
    void refreshUser();

    // Changes with every sign-out and every sign-in, so that an answer asked for by one account
    // can be told from one for the next (IWNewestAnswer). Any thread.
    uint64_t accountGeneration() const { return accountGeneration_.load(); }

private:
    friend class kit::Singleton<IWUC, kit::SingletonEnd::Never>;
    IWUC();
    void resetForNewProcess();
    void scheduleTimer();
    std::shared_ptr<IWAccessToken> lifeCycleStep();
    // After a sign-in: a token read while it was under way (a client-credentials one) must not
    // hide the user's token just stored.
    void forgetInMemoryAccount();
    // A client-credentials token is stored on the next turn unless the account changes first
    // (a sign-out, a sign-in, a refresh, a process reset): those discard it.
    void storeSoon(std::shared_ptr<IWAccessToken> token);
    std::shared_ptr<IWAccessToken> unstoredToken();
    void discardUnstoredToken();

    mutable std::mutex mutex_;
    std::shared_ptr<IWUCConfig> config_;
    std::shared_ptr<IWOAuthService> oauthService_;
    std::shared_ptr<IWUserService> userService_;
    std::shared_ptr<IWAccessToken> accessToken_;
    std::shared_ptr<IWUser> user_;
    std::atomic<uint64_t> accountGeneration_{0};
    std::unique_ptr<kit::Timer> timer_;

    // The renewal under way, if any, and the result the callers who waited for it share.
    std::mutex renewalMutex_;
    std::condition_variable renewalDone_;
    bool renewing_ = false;
    std::thread::id renewingThread_;
    uint64_t renewalsFinished_ = 0;
    std::shared_ptr<IWAccessToken> lastRenewal_;

    // Guards the check and the commit of a deferred store against a sign-out in between.
    std::mutex storeMutex_;
    std::shared_ptr<IWAccessToken> unstoredToken_;
    uint64_t storeGeneration_ = 0;
};
