#include "kit/base/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kit::Error;
using kit::Result;

Result<int> half(int n) {
    if (n % 2) return Error{"test", 1, "odd"};
    return n / 2;
}

Result<std::string> greeting(bool polite) {
    if (!polite) return Error{"test", 2, "rude"};
    return "你好";  // made from what a std::string is made from
}

TEST(Result, HoldsAValueOrAnErrorAndSaysWhich) {
    struct Case {
        int n;
        bool ok;
    };
    for (const Case c : {Case{4, true}, Case{3, false}, Case{0, true}}) {
        SCOPED_TRACE(c.n);
        auto r = half(c.n);
        EXPECT_EQ(static_cast<bool>(r), c.ok);
        EXPECT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, c.n / 2);
            EXPECT_EQ(r.valueOr(-1), c.n / 2);
        } else {
            EXPECT_EQ(r.error(), (Error{"test", 1, "odd"}));
            EXPECT_EQ(r.valueOr(-1), -1);
        }
    }
    EXPECT_EQ(greeting(true).value(), "你好");
    EXPECT_EQ(greeting(false).error().description, "rude");
}

TEST(Result, CarriesMoveOnlyValuesOut) {
    auto make = [](bool ok) -> Result<std::unique_ptr<int>> {
        if (!ok) return Error{"test", 3, "none"};
        return std::make_unique<int>(7);
    };
    std::unique_ptr<int> taken = make(true).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);
    auto r = make(true);
    EXPECT_EQ(**r, 7);
    std::unique_ptr<int> moved = *std::move(r);
    EXPECT_EQ(*moved, 7);
    EXPECT_FALSE(make(false));
}

TEST(Result, VoidResultsSayOnlyWhetherAndWhy) {
    Result<void> done;
    EXPECT_TRUE(done);
    Result<void> failed = Error{"test", 4, "no"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, 4);
}

TEST(ResultDeathTest, ReadingWhatIsNotThereEndsTheProcess) {
    EXPECT_DEATH((void)half(3).value(), "read the value of a result that has none");
    EXPECT_DEATH((void)half(2).error(), "read the error of a result that has none");
    EXPECT_DEATH(Result<void>().error(), "read the error of a result that has none");
}

}  // namespace
