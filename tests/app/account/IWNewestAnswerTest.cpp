#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/IWNewestAnswer.h"

namespace jvtest {
namespace {

using IWNewestAnswerTest = AccountTest;

TEST_F(IWNewestAnswerTest, OnlyTheNewestRequestsAnswerForTheSameAccountIsShown) {
    IWNewestAnswer answers;
    auto first = answers.ask();
    auto second = answers.ask();
    // Answered in reverse order: the newer goes through, the older that comes last does not.
    EXPECT_TRUE(answers.take(second));
    EXPECT_FALSE(answers.take(first));
    EXPECT_EQ(answers.answered(), 2u);

    // A sign-in since the request, and a sign-out, each drop its answer.
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"signed in", [&] { ASSERT_TRUE(signInAlice().ok); }},
        {"signed out", [&] { uc().logout(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto asked = answers.ask();
        c.change();
        EXPECT_FALSE(answers.take(asked));
        EXPECT_TRUE(answers.take(answers.ask())) << "a request made afterwards";
    }
    // Fetching the user again keeps the account, and with it the answer.
    ASSERT_TRUE(signInAlice().ok);
    auto asked = answers.ask();
    uc().refreshUser();
    ASSERT_TRUE(uc().user());
    EXPECT_TRUE(answers.take(asked));
}

TEST_F(IWNewestAnswerTest, AChangeOfTheUsersDropsTheAnswersAskedBeforeIt) {
    IWNewestAnswer answers;
    auto before = answers.ask();
    answers.supersede();
    auto after = answers.ask();
    answers.supersede();
    EXPECT_FALSE(answers.take(after)) << "asked before the second change";
    EXPECT_FALSE(answers.take(before));
    EXPECT_TRUE(answers.take(answers.ask())) << "a request made after the changes";
    EXPECT_EQ(answers.answered(), 3u);
}

}  // namespace
}  // namespace jvtest
