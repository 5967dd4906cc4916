/*
 * Exercises the shared share-data singleton through its test hooks. scriptOutcomes queues results
 * that later posts take in order, and posts() keeps one record per post with a copy of the
 * configuration at that moment. postTo sends each post through the app's main loop and reports
 * what its completion received. Both tests rely on answers arriving only after runUntilIdle, never
 * inside the post call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/share/ShareData.h"
#include "kit/testing/AppTest.h"

namespace {

class ShareDataTest : public kit::testing::AppTest {
protected:
    // Each call returns the same shared instance, so whatever one step configures is what the next
    // post is made with.
    kit::ShareData& data() { return kit::ShareData::shared(); }

    // Posts to targets and returns what the completion received (nullopt if it never ran).
    std::optional<kit::ShareResponse> postTo(std::vector<std::string> targets) {
        // Both are captured by reference in the completion, which runs during runUntilIdle while
        // this frame is still alive.
        std::optional<kit::ShareResponse> got;
        int calls = 0;
        data().post(std::move(targets), "body", nullptr, kit::ShareLocation{30.25, 120.15}, false,
                    {}, [&](const kit::ShareResponse& r) {
                        ++calls;
                        got = r;
                    });
        EXPECT_EQ(calls, 0) << "the answer must come on a later turn";
        runUntilIdle();
        EXPECT_LE(calls, 1);
        return got;
    }
};

TEST_F(ShareDataTest, PostsTakeTheScriptedOutcomesInOrderThenSucceed) {
    // Two outcomes are queued; the third post onwards finds the queue empty.
    data().scriptOutcomes({kit::ShareOutcome::cancel, kit::ShareOutcome::failure});
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        kit::ShareOutcome want;
    };
    const Case cases[] = {
        {"first scripted", {"qq"}, kit::ShareOutcome::cancel},
        {"second scripted", {"sina"}, kit::ShareOutcome::failure},
        {"script used up", {"wxtimeline"}, kit::ShareOutcome::success},
        {"unknown target", {"facebook"}, kit::ShareOutcome::failure},
        {"no target", {}, kit::ShareOutcome::failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the queue used up, a known target like wxtimeline gets the default success, while
        // "facebook" and an empty target list still fail.
        auto response = postTo(c.targets);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->outcome, c.want);
        EXPECT_EQ(response->targets, c.targets);
        // A message comes with exactly the failures: second scripted, unknown target and no target
        // carry one; cancel and success do not.
        EXPECT_EQ(response->message.has_value(), c.want == kit::ShareOutcome::failure);
    }
    // Cancelled and failed posts are recorded too, so five cases leave five records.
    EXPECT_EQ(data().posts().size(), std::size(cases));
}

TEST_F(ShareDataTest, EachPostRecordsTheConfigurationAsItStoodThen) {
    data().entry("qq") = {"https://a.example/1", "first"};
    postTo({"qq"});
    // This changes the live entry after the first post; the first record must still show "first",
    // so a record holds a copy rather than the entry itself.
    data().entry("qq").title = "second";
    data().setTitle("weibo title");
    postTo({"sina"});

    ASSERT_EQ(data().posts().size(), 2u);
    const auto& first = data().posts()[0];
    EXPECT_EQ(first.entries.at("qq").title, "first");
    // setTitle has not been called before the first post, so its title is empty; the second post,
    // made after setTitle, carries it.
    EXPECT_FALSE(first.title);
    EXPECT_EQ(first.text, "body");
    EXPECT_EQ(first.location, (kit::ShareLocation{30.25, 120.15}));
    // The null third argument to post is what the record reports as having no presenter.
    EXPECT_FALSE(first.hasPresenter);
    const auto& second = data().posts()[1];
    EXPECT_EQ(second.entries.at("qq").title, "second");
    EXPECT_EQ(second.title, "weibo title");
}

}  // namespace
