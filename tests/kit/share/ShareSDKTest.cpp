#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/ProcessReset.h"
#include "kit/share/ShareSDK.h"

namespace {

class ShareSDKTest : public ::testing::Test {
protected:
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
        kit::resetProcessState();
        EXPECT_TRUE(sdk().callbackSchemes().empty());
        sdk().connectWechat("wxabc", "secret", "https://example.org/");
        sdk().connectQQ(c.qqAppId, "key", "https://example.org/");
        sdk().connectSinaWeiboSSO("42", "secret", "https://example.org/cb");
        EXPECT_EQ(sdk().callbackSchemes(), c.schemes);
    }
}

TEST_F(ShareSDKTest, OnlyRegisteredPlatformsCallbacksAreHandled) {
    EXPECT_FALSE(sdk().handleOpenURL("wb42://response"));
    sdk().connectSinaWeiboSSO("42", "secret", "https://example.org/cb");
    struct Case {
        const char* url;
        bool handled;
    };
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
    EXPECT_EQ(sdk().handledURLs(),
              (std::vector<std::string>{"wb42://response?id=1", "WB42://response"}));
}

}  // namespace
