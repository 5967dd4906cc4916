/*
 * Checks the registration side of the shared ShareSDK singleton. Each connect call adds a callback
 * URL scheme. handleOpenURL accepts only URLs whose scheme belongs to a registered platform, and
 * it logs the accepted ones in handledURLs. A second fixture scripts login outcomes per platform
 * and checks which social accounts are kept once the answers arrive on the main loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/ProcessReset.h"
#include "kit/share/ShareSDK.h"
#include "kit/testing/AppTest.h"

namespace {

class ShareSDKTest : public ::testing::Test {
protected:
    // The singleton outlives each test, so its registrations are cleared before and after to keep
    // one test's schemes out of the next.
    void SetUp() override { kit::resetProcessState(); }
    void TearDown() override { kit::resetProcessState(); }
    kit::ShareSDK& sdk() { return kit::ShareSDK::shared(); }
};

TEST_F(ShareSDKTest, CallbackSchemesFollowTheRegistrations) {
    struct Case {
        const char* name;
        std::string qqAppId;
        std::vector<std::string> schemes;
    };
    // The QQ scheme is QQ followed by the app id in upper-case hexadecimal, padded to eight
    // digits. For example, 101 is 0x65 and gives QQ00000065; 1105437286 gives exactly eight
    // digits, 41E3A266; 99999999999 needs ten and is not cut. An id that is not a number yields no
    // QQ scheme at all, only the tencent one.
    const Case cases[] = {
        {"short id padded to eight digits", "101", {"wxabc", "tencent101", "QQ00000065", "wb42"}},
        {"ten digits", "1105437286", {"wxabc", "tencent1105437286", "QQ41E3A266", "wb42"}},
        {"beyond eight digits",
         "99999999999",
         {"wxabc", "tencent99999999999", "QQ174876E7FF", "wb42"}},
        {"not a number", "q1", {"wxabc", "tencentq1", "wb42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also needed inside the loop, since each case registers all three platforms again and the
        // schemes would otherwise pile up across cases.
        kit::resetProcessState();
        // After a reset, no platform contributes a scheme.
        EXPECT_TRUE(sdk().callbackSchemes().empty());
        sdk().connectWechat("wxabc", "secret", "https://example.org/");
        sdk().connectQQ(c.qqAppId, "key", "https://example.org/");
        sdk().connectSinaWeiboSSO("42", "secret", "https://example.org/cb");
        EXPECT_EQ(sdk().callbackSchemes(), c.schemes);
    }
}

TEST_F(ShareSDKTest, OnlyRegisteredPlatformsCallbacksAreHandled) {
    // Before any registration even a well-formed Weibo URL is refused.
    EXPECT_FALSE(sdk().handleOpenURL("wb42://response"));
    sdk().connectSinaWeiboSSO("42", "secret", "https://example.org/cb");
    struct Case {
        const char* url;
        bool handled;
    };
    // The scheme must match a registered one exactly, ignoring case, and be followed by "://".
    // wb421 is a different scheme, a bare "wb42" has no separator, and ":wb42" has an empty
    // scheme.
    const Case cases[] = {
        {"wb42://response?id=1", true},
        {"WB42://response", true},
        {"wb421://response", false},
        {"tencent101://qzapp", false},  // QQ was not registered
        {"wb42", false},
        {":wb42", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(sdk().handleOpenURL(c.url), c.handled);
    }
    // Only the two accepted URLs are logged, verbatim and in the order they came.
    EXPECT_EQ(sdk().handledURLs(),
              (std::vector<std::string>{"wb42://response?id=1", "WB42://response"}));
}

}  // namespace

namespace {

class ShareLoginTest : public kit::testing::AppTest {};

TEST_F(ShareLoginTest, SocialSignInAnswersTheScriptedCodeAndKeepsTheAccount) {
    using Platform = kit::ShareSDK::Platform;
    auto& sdk = kit::ShareSDK::shared();
    sdk.setLoginOutcome(Platform::qq, {200, {"qq-uid", "qq-token"}});
    // The account given with a -1 code is scripted only to show it is not stored.
    sdk.setLoginOutcome(Platform::sinaWeibo, {-1, {"ignored", "ignored"}});
    std::vector<int> codes;
    for (auto platform : {Platform::qq, Platform::sinaWeibo, Platform::wechatSession})
        sdk.login(platform, nullptr, true, [&](int code) { codes.push_back(code); });
    EXPECT_TRUE(codes.empty()) << "answered before the main loop turned";
    runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int>{200, -1, 403}));
    // Only the login answered with 200 leaves a stored account, holding exactly the scripted uid
    // and token.
    auto qq = sdk.socialAccount(Platform::qq);
    ASSERT_TRUE(qq);
    EXPECT_EQ(qq->uid, "qq-uid");
    EXPECT_EQ(qq->accessToken, "qq-token");
    EXPECT_FALSE(sdk.socialAccount(Platform::sinaWeibo)) << "kept without authorisation";
    EXPECT_FALSE(sdk.socialAccount(Platform::wechatSession));
    // Every login call is recorded, whatever its answer.
    EXPECT_EQ(sdk.loginRequests().size(), 3u);
}

}  // namespace
