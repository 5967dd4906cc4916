/*
 * Keeps one account state for the whole app: a configuration with the two services built from it,
 * an in-memory token and user guarded by mutex_, a single-flight renewal guarded by renewalMutex_,
 * and a deferred client-token write guarded by storeMutex_. Reads go from accessToken() to
 * accessTokenHandle() to lifeCycleStep(), which tries an unwritten client token first, then the
 * database, then a refresh, then client credentials. A sign-in chains authorize, the code exchange
 * and a database save, then drops the in-memory copies so the next read loads the user's token.
 * Sign-out, sign-in, refresh and reset all cancel any pending write by bumping storeGeneration_.
 */
#include "account/IWUC.h"

#include <algorithm>
#include <cctype>

#include "account/IWUCError.h"
#include "kit/runtime/MainThread.h"
#include "storage/IWDBService.h"

namespace {

constexpr const char* kDefaultZone = "86";
constexpr const char* kNotConfigured = "用户中心尚未配置！";
constexpr const char* kNotSaved = IWUC::kNotSavedText;

// The text is taken by value so it can be lowercased in place; "Token Expired" and "EXPIRED" both
// match.
bool mentionsExpiry(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("expired") != std::string::npos;
}

}  // namespace

IWUC& IWUC::sharedInstance() {
    // Never destroyed: the timer and late completions may reach it until the process ends. Tests
    // start each case signed out, with a fresh configuration and a fresh timer.
    return kit::Singleton<IWUC, kit::SingletonEnd::Never>::instance();
}

IWUC::IWUC() {
    setConfig(IWUCConfig::fromSettings());
    scheduleTimer();
}

// The two locks are taken in separate scopes, so they are never held together; any pending client
// token is dropped before the settings are loaded again and a new timer is built.
void IWUC::resetForNewProcess() {
    {
        std::lock_guard lock(mutex_);
        accessToken_.reset();
        user_.reset();
    }
    {
        std::lock_guard lock(renewalMutex_);
        lastRenewal_.reset();
    }
    discardUnstoredToken();
    setConfig(IWUCConfig::fromSettings());
    scheduleTimer();
}

void IWUC::scheduleTimer() {
    // The old timer is destroyed before its replacement exists, so two repeating timers are never
    // live at once; the callback reaches the instance through sharedInstance() rather than
    // capturing it.
    timer_.reset();
    timer_ = std::make_unique<kit::Timer>(kTimerInterval, /*repeats=*/true, [] {
        // Keeps the stored token fresh; its result is not handed to anyone.
        IWUC::sharedInstance().accessTokenHandle();
    });
}

std::shared_ptr<IWUCConfig> IWUC::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Both services are built outside the lock. A null configuration leaves both services null, and
// every reader treats that as not configured.
void IWUC::setConfig(std::shared_ptr<IWUCConfig> config) {
    std::shared_ptr<IWOAuthService> oauth;
    std::shared_ptr<IWUserService> users;
    if (config) {
        oauth = std::make_shared<IWOAuthService>(config);
        users = std::make_shared<IWUserService>(config);
    }
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
    oauthService_ = std::move(oauth);
    userService_ = std::move(users);
}

std::shared_ptr<IWOAuthService> IWUC::oauthService() const {
    std::lock_guard lock(mutex_);
    return oauthService_;
}

std::shared_ptr<IWUserService> IWUC::userService() const {
    std::lock_guard lock(mutex_);
    return userService_;
}

std::shared_ptr<IWAccessToken> IWUC::accessToken() {
    std::shared_ptr<IWAccessToken> current;
    std::shared_ptr<IWUCConfig> config;
    {
        std::lock_guard lock(mutex_);
        current = accessToken_;
        config = config_;
    }
    // A valid in-memory token returns at once. Without a configuration, a missing or expired token
    // is returned as it is.
    if (current && !current->isAccessTokenExpires()) return current;
    if (!config) return current;
    // Here the in-memory token is missing or expired.
    const bool mayObtain =
        (!current && config->allowsClientCredentials()) || config->allowsRefresh();
    if (!mayObtain) return current;
    auto renewed = accessTokenHandle();
    // Even a nullptr result replaces the in-memory token, so a failed renewal clears it and the
    // next read tries again.
    std::lock_guard lock(mutex_);
    accessToken_ = renewed;
    return renewed;
}

std::shared_ptr<IWUser> IWUC::user() {
    // accessToken() runs even when a user is cached, so reading the user also keeps the token
    // fresh.
    auto token = accessToken();
    std::shared_ptr<IWUserService> service;
    {
        std::lock_guard lock(mutex_);
        if (user_) return user_;
        service = userService_;
    }
    // A token without a uid gives no user, so with such a token nobody counts as signed in.
    if (!token || !token->uid || !service) return nullptr;
    auto result = service->getUserInfo(*token->uid);
    // A failed fetch leaves no user; the next read asks again.
    std::shared_ptr<IWUser> fetched = result ? *result : nullptr;
    if (fetched) {
        // The uid comes from the token, not from the answer, and it is set before the user is
        // saved.
        fetched->uid = token->uid;
        IWDBService::sharedInstance().saveUser(*fetched);
    }
    std::lock_guard lock(mutex_);
    // This overwrites any user another thread cached meanwhile; the last fetch wins.
    user_ = fetched;
    return fetched;
}

std::shared_ptr<IWAccessToken> IWUC::accessTokenHandle() {
    std::unique_lock lock(renewalMutex_);
    if (renewing_) {
        // A renewal cannot wait for itself; nothing on its own road reads the token, so this
        // only guards against a deadlock.
        if (renewingThread_ == std::this_thread::get_id()) return nullptr;
        // A waiter records how many renewals have finished and wakes only when that count moves,
        // so a spurious wake-up cannot return early. All waiters share lastRenewal_.
        const uint64_t awaited = renewalsFinished_;
        renewalDone_.wait(lock, [&] { return renewalsFinished_ != awaited; });
        return lastRenewal_;
    }
    renewing_ = true;
    renewingThread_ = std::this_thread::get_id();
    // The lock is released during lifeCycleStep, so other callers can see renewing_ and wait on
    // renewalDone_ while the blocking request holds no lock.
    lock.unlock();

    std::shared_ptr<IWAccessToken> result;
    try {
        result = lifeCycleStep();
    } catch (...) {
        lock.lock();
        renewing_ = false;
        ++renewalsFinished_;
        lastRenewal_.reset();
        renewalDone_.notify_all();
        throw;
    }

    lock.lock();
    renewing_ = false;
    ++renewalsFinished_;
    lastRenewal_ = result;
    renewalDone_.notify_all();
    return result;
}

std::shared_ptr<IWAccessToken> IWUC::lifeCycleStep() {
    const kit::Date now = kit::Date::now();
    std::shared_ptr<IWUCConfig> config;
    std::shared_ptr<IWOAuthService> oauth;
    {
        std::lock_guard lock(mutex_);
        config = config_;
        oauth = oauthService_;
    }
    if (!config || !oauth) return nullptr;

    auto& db = IWDBService::sharedInstance();
    // A client token not yet on disk is newer than whatever is.
    auto stored = unstoredToken();
    if (!stored) stored = db.getAccessToken();
    // Example: a token expiring at 10000 s since 1970 is returned while now is below 9400, and
    // from 9400 on it is renewed.
    if (stored && now.timeIntervalSince1970() < stored->expiresAt() - kRenewalMargin) return stored;

    // When refresh is not allowed but the stored token has a refresh token, neither branch runs
    // and the step returns nullptr.
    if (config->allowsRefresh() && stored && stored->refreshToken) {
        auto renewed = oauth->getAccessTokenWithRefreshToken(*stored->refreshToken, std::nullopt);
        if (!renewed) {
            // Every failure returns nullptr. Only a description that contains "expired", in any
            // case, signs out, and that wipes the stored token, so the next step starts without
            // one.
            if (mentionsExpiry(renewed.error().description)) logout();
            return nullptr;
        }
        std::shared_ptr<IWAccessToken> fresh = *renewed;
        // A server may leave out what did not change.
        if (!fresh->refreshToken) fresh->refreshToken = stored->refreshToken;
        if (!fresh->uid) fresh->uid = stored->uid;
        fresh->updateTime = now;
        // The creation time of the first token in the chain is kept across refreshes.
        fresh->createTime = stored->createTime;
        // The pending client token is dropped so that its deferred write cannot overwrite the
        // refreshed token.
        discardUnstoredToken();
        db.saveAccessToken(*fresh);
        // The server retires the token it just replaced: an in-memory copy of it would only be
        // refused from now on.
        std::lock_guard lock(mutex_);
        if (accessToken_ && accessToken_->accessToken == stored->accessToken) accessToken_ = fresh;
        return fresh;
    }

    // This runs only when the stored token, if any, has no refresh token. A user's token that can
    // be refreshed is never swapped for a client token here.
    if (config->allowsClientCredentials() && (!stored || !stored->refreshToken)) {
        auto obtained = oauth->getAccessTokenWithClientCredentials(std::nullopt);
        if (!obtained) return nullptr;
        std::shared_ptr<IWAccessToken> fresh = *obtained;
        fresh->createTime = now;
        fresh->updateTime = now;
        // The token is returned before it is written; unstoredToken() serves it to later steps
        // until the write lands.
        storeSoon(fresh);
        return fresh;
    }
    return nullptr;
}

void IWUC::authorizeByUsername(const std::string& username, const std::string& password,
                               AuthCompletion done) {
    authorizeHandle(IWOAuthAuthType::Pwd, {{"username", username}, {"password", password}},
                    std::move(done));
}

void IWUC::authorizeByPhone(const std::string& phone, const std::optional<std::string>& phoneZone,
                            const std::string& code, AuthCompletion done) {
    authorizeHandle(
        IWOAuthAuthType::Phone,
        {{"phone", phone}, {"phone_zone", phoneZone.value_or(kDefaultZone)}, {"code", code}},
        std::move(done));
}

void IWUC::authorizeByQQ(const std::string& uid, const std::string& accessToken,
                         AuthCompletion done) {
    authorizeHandle(IWOAuthAuthType::QQ, {{"uid", uid}, {"access_token", accessToken}},
                    std::move(done));
}

void IWUC::authorizeByWeibo(const std::string& uid, const std::string& accessToken,
                            AuthCompletion done) {
    authorizeHandle(IWOAuthAuthType::Weibo, {{"uid", uid}, {"access_token", accessToken}},
                    std::move(done));
}

void IWUC::authorizeByWechat(const std::string& uid, const std::string& accessToken,
                             AuthCompletion done) {
    authorizeHandle(IWOAuthAuthType::Wechat, {{"uid", uid}, {"access_token", accessToken}},
                    std::move(done));
}

void IWUC::authorizeHandle(IWOAuthAuthType authType, const nlohmann::json& parameters,
                           AuthCompletion done) {
    KIT_ASSERT_MAIN_THREAD();
    // The sign-out runs before the configuration check, so even the "not configured" failure
    // leaves the client signed out.
    logout();
    auto oauth = oauthService();
    if (!oauth) {
        // The completion is posted rather than called, so done always runs after authorizeHandle
        // returns, as it does on the network path.
        kit::RunLoop::main().post([done = std::move(done)] {
            if (done) done(false, IWUCError::client(kNotConfigured));
        });
        return;
    }
    // Wrapping done lets both nested callbacks share it by copy and tolerates an empty
    // std::function.
    auto finish = [done = std::move(done)](bool ok, std::optional<kit::Error> error) {
        if (done) done(ok, std::move(error));
    };
    oauth->authorize(
        IWOAuthResponseType::Code, authType, oauth->config()->authorizeState(), parameters,
        std::nullopt,
        [oauth, finish](std::optional<nlohmann::json> answer, std::optional<kit::Error> error) {
            // When error is empty, the answer is taken to be present.
            if (error) return finish(false, std::move(error));
            auto code = IWOAuthService::codeOf(*answer);
            if (!code) return finish(false, IWUCError::client(IWUCError::kMissingCode));
            oauth->getAccessTokenWithAuthorizationCode(
                *code, std::nullopt,
                [finish](std::shared_ptr<IWAccessToken> token, std::optional<kit::Error> error) {
                    if (!token) return finish(false, std::move(error));
                    const kit::Date now = kit::Date::now();
                    token->updateTime = now;
                    token->createTime = now;
                    // A client token fetched while the sign-in was under way must not land
                    // on top of the user's.
                    IWUC::sharedInstance().discardUnstoredToken();
                    // A refused save fails the sign-in with kNotSaved even though the server
                    // accepted it, and the in-memory account is left as it was.
                    if (!IWDBService::sharedInstance().saveAccessToken(*token))
                        return finish(false, IWUCError::client(kNotSaved));
                    // The in-memory token and user are dropped and accountGeneration_ is bumped,
                    // so the next accessToken() goes through lifeCycleStep and finds the user's
                    // stored token.
                    IWUC::sharedInstance().forgetInMemoryAccount();
                    finish(true, std::nullopt);
                });
        });
}

void IWUC::logout() {
    {
        std::lock_guard lock(mutex_);
        user_.reset();
        accessToken_.reset();
    }
    // accountGeneration_ is atomic and bumped outside mutex_, so readers on any thread see the
    // change without locking.
    ++accountGeneration_;
    discardUnstoredToken();
    auto& db = IWDBService::sharedInstance();
    db.cleanUcInfo();
    db.cleanCmntUseful();
}

void IWUC::storeSoon(std::shared_ptr<IWAccessToken> token) {
    uint64_t generation;
    {
        std::lock_guard lock(storeMutex_);
        // Any earlier unwritten token is replaced; only the newest one can be written.
        unstoredToken_ = token;
        generation = storeGeneration_;
    }
    // The request that asked for the token goes out at once; the commit, with its syncs, runs
    // off the main thread, so the answer to that request does not wait behind it. Until then
    // the token is read from memory. Losing it to a crash costs only another client token at
    // the next launch.
    IWDBService::sharedInstance().writeBehind([this, token = std::move(token), generation] {
        std::lock_guard lock(storeMutex_);
        // The write is skipped when a discard has run since it was queued or a newer token has
        // replaced this one. storeMutex_ is held across the save, so a discard cannot slip between
        // the check and the write. this stays valid because the instance is never destroyed.
        if (generation != storeGeneration_ || unstoredToken_ != token) return;
        IWDBService::sharedInstance().saveAccessToken(*token);
        unstoredToken_.reset();
    });
}

std::shared_ptr<IWAccessToken> IWUC::unstoredToken() {
    std::lock_guard lock(storeMutex_);
    return unstoredToken_;
}

void IWUC::discardUnstoredToken() {
    std::lock_guard lock(storeMutex_);
    // Bumping the generation makes any write already queued skip, even one for a token this object
    // no longer holds.
    ++storeGeneration_;
    unstoredToken_.reset();
}

void IWUC::refreshUser() {
    std::lock_guard lock(mutex_);
    user_.reset();
}

// Unlike logout(), this leaves the database and any pending write alone.
void IWUC::forgetInMemoryAccount() {
    std::lock_guard lock(mutex_);
    user_.reset();
    accessToken_.reset();
    ++accountGeneration_;
}
