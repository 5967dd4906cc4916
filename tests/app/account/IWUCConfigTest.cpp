/*
 * Checks the user-centre configuration object in two ways. One test covers what a newly built
 * instance reports: its response type, its grant mask, both grant flags, its refresh lifetime and
 * an authorize state. The other covers the factory that fills the hosts and the client credentials
 * from the shared settings. The second test reads the shipped settings first, then overrides three
 * keys and builds the configuration again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "account/IWUCConfig.h"
#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"

namespace {

class IWUCConfigTest : public kit::testing::AppTest {};

TEST_F(IWUCConfigTest, ANewConfigurationHasTheShippedGrantsAndAStateOfItsOwn) {
    std::set<std::string> states;
    // Sixteen instances are built so that the set at the end can catch any state that repeats
    // across instances.
    for (int i = 0; i < 16; ++i) {
        IWUCConfig config;
        EXPECT_EQ(config.responseType(), 3);
        EXPECT_EQ(config.grantType(), 7);
        EXPECT_TRUE(config.allowsRefresh());
        EXPECT_TRUE(config.allowsClientCredentials());
        EXPECT_EQ(config.refreshTokenOuttime(), 31532400);
        const std::string& state = config.authorizeState();
        ASSERT_FALSE(state.empty());
        // The state must be all digits and not empty, so a sign or a decimal point would fail this
        // check.
        EXPECT_TRUE(std::all_of(state.begin(), state.end(),
                                [](unsigned char c) { return std::isdigit(c); }))
            << "a non-negative decimal: " << state;
        // A second read must return the same string, so the state is fixed when the instance is
        // built and is not drawn again on each read.
        EXPECT_EQ(config.authorizeState(), state) << "drawn once";
        states.insert(state);
    }
    // Sixteen distinct entries means no two of the sixteen instances drew the same state.
    EXPECT_EQ(states.size(), 16u) << "states repeat: they are not drawn from a strong source";
}

TEST_F(IWUCConfigTest, TheConfigurationFromSettingsPointsBothHostsAtTheApiRoot) {
    auto shipped = IWUCConfig::fromSettings();
    EXPECT_EQ(shipped->oauthHost().rfind("https://", 0), 0u) << shipped->oauthHost();
    EXPECT_EQ(shipped->ucHost(), shipped->oauthHost());
    EXPECT_EQ(shipped->clientId().size(), 32u);
    EXPECT_EQ(shipped->clientSecret().size(), 40u);

    kit::Settings::shared().set("api.root", "https://uc.example.org/");
    kit::Settings::shared().set("uc.clientId", "client");
    kit::Settings::shared().set("uc.clientSecret", "secret");
    auto configured = IWUCConfig::fromSettings();
    EXPECT_EQ(configured->oauthHost(), "https://uc.example.org/");
    EXPECT_EQ(configured->ucHost(), "https://uc.example.org/");
    EXPECT_EQ(configured->clientId(), "client");
    EXPECT_EQ(configured->clientSecret(), "secret");
    // Even with the same factory, two builds must differ in state.
    EXPECT_NE(configured->authorizeState(), shipped->authorizeState());
}

}  // namespace
