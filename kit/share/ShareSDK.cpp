/*
 * Fakes the share SDK's registration, login and URL handling behind one mutex: each connect call
 * stores the id its callback scheme is built from and logs the call, login answers with an outcome
 * a test set per platform, and handleOpenURL() accepts a URL only when its scheme is one that
 * callbackSchemes() builds. Observers are called outside the lock. shared() registers reset() with
 * the process reset once.
 */
#include "kit/share/ShareSDK.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "kit/base/ProcessReset.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "QQ" and the identifier in hexadecimal: how QQ names the scheme it calls back on.
std::optional<std::string> qqHexScheme(const std::string& appId) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(appId.data(), appId.data() + appId.size(), value);
    // Digits only: a sign, any other character, trailing text, an empty id or a value beyond 64
    // bits gives no scheme.
    if (ec != std::errc() || end != appId.data() + appId.size() || appId.empty()) {
        return std::nullopt;
    }
    char hex[24];
    // Upper-case hex padded to eight digits, so the id 222222 gives QQ0003640E.
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(value));
    return std::string("QQ") + hex;
}

}  // namespace

ShareSDK& ShareSDK::shared() {
    static ShareSDK sdk;
    static const bool registered = [] {
        registerProcessReset([] { sdk.reset(); });
        return true;
    }();
    (void)registered;
    return sdk;
}

void ShareSDK::reset() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    handled_.clear();
    wechatAppId_.reset();
    qqAppId_.reset();
    weiboAppKey_.reset();
    observer_ = nullptr;
    loginOutcomes_.clear();
    socialAccounts_.clear();
    loginRequests_.clear();
}

void ShareSDK::setLoginOutcome(Platform platform, LoginOutcome outcome) {
    std::lock_guard lock(mutex_);
    loginOutcomes_[platform] = std::move(outcome);
}

void ShareSDK::login(Platform platform, const std::shared_ptr<ViewController>& presenter,
                     bool presentsOver, LoginCompletion done) {
    // Without an outcome set for the platform, the login answers 403 and stores no account.
    LoginOutcome outcome{403, {}};
    {
        std::lock_guard lock(mutex_);
        // The request is recorded at once, before the answer arrives, with an empty type name when
        // there is no presenter.
        loginRequests_.push_back(
            {platform, presenter ? presenter->typeName() : std::string(), presentsOver});
        if (auto it = loginOutcomes_.find(platform); it != loginOutcomes_.end())
            outcome = it->second;
    }
    dispatchMain([this, platform, outcome, done = std::move(done)] {
        // Only a 200 stores the account; a later failure leaves an earlier account in place.
        if (outcome.responseCode == 200) {
            std::lock_guard lock(mutex_);
            socialAccounts_[platform] = outcome.account;
        }
        if (done) done(outcome.responseCode);
    });
}

std::optional<ShareSDK::SocialAccount> ShareSDK::socialAccount(Platform platform) const {
    std::lock_guard lock(mutex_);
    auto it = socialAccounts_.find(platform);
    if (it == socialAccounts_.end()) return std::nullopt;
    return it->second;
}

std::vector<ShareSDK::LoginRequest> ShareSDK::loginRequests() const {
    std::lock_guard lock(mutex_);
    return loginRequests_;
}

void ShareSDK::record(Call call) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        observer = observer_;
    }
    // The observer is a copy called after the lock is released, so it may call back into the SDK,
    // such as calls(), without deadlock.
    if (observer) observer(call);
}

void ShareSDK::registerApp(const std::string& appKey) {
    record({Registration::appKey, {appKey}});
}

void ShareSDK::connectSinaWeiboSSO(const std::string& appKey, const std::string& appSecret,
                                   const std::string& redirectUrl) {
    {
        std::lock_guard lock(mutex_);
        weiboAppKey_ = appKey;
    }
    record({Registration::weiboSSO, {appKey, appSecret, redirectUrl}});
}

void ShareSDK::connectWechat(const std::string& appId, const std::string& appSecret,
                             const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        wechatAppId_ = appId;
    }
    record({Registration::wechat, {appId, appSecret, url}});
}

void ShareSDK::connectQQ(const std::string& appId, const std::string& appKey,
                         const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        qqAppId_ = appId;
    }
    record({Registration::qq, {appId, appKey, url}});
}

std::vector<std::string> ShareSDK::callbackSchemes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> schemes;
    // Schemes come in a fixed order: the WeChat id as is, tencent plus the QQ id, the QQ hex
    // scheme, then wb plus the Weibo key. Unset or empty ids add none, and a non-numeric QQ id
    // adds only its tencent scheme.
    if (wechatAppId_ && !wechatAppId_->empty()) schemes.push_back(*wechatAppId_);
    if (qqAppId_ && !qqAppId_->empty()) {
        schemes.push_back("tencent" + *qqAppId_);
        if (auto hex = qqHexScheme(*qqAppId_)) schemes.push_back(*hex);
    }
    if (weiboAppKey_ && !weiboAppKey_->empty()) schemes.push_back("wb" + *weiboAppKey_);
    return schemes;
}

bool ShareSDK::handleOpenURL(const std::string& url) {
    auto colon = url.find(':');
    // A URL without a colon, or starting with one, is never handled.
    if (colon == std::string::npos || colon == 0) return false;
    const std::string scheme = lowered(url.substr(0, colon));
    // callbackSchemes() takes the mutex itself, so it is called before this method locks.
    const auto schemes = callbackSchemes();
    bool known = std::any_of(schemes.begin(), schemes.end(),
                             [&](const std::string& s) { return lowered(s) == scheme; });
    if (known) {
        std::lock_guard lock(mutex_);
        // Only accepted URLs are kept for handledURLs().
        handled_.push_back(url);
    }
    return known;
}

std::vector<ShareSDK::Call> ShareSDK::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> ShareSDK::handledURLs() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

void ShareSDK::setObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

}  // namespace kit
