#include "kit/base/Try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kit::Error;
using kit::Result;

const Error kOdd{"test", 1, "odd"};

Result<int> halfOrError(int n) {
    if (n % 2) return kOdd;
    return n / 2;
}

Result<void> check(bool ok) {
    if (!ok) return Error{"test", 2, "refused"};
    return {};
}

// Each step runs only when the one before it gave a value; `steps` records how far it got.
Result<int> quarterThenCheck(int n, bool allowed, std::vector<std::string>& steps) {
    const int h = KIT_TRY(halfOrError(n));
    steps.push_back("halfOrError");
    const int q = KIT_TRY(halfOrError(h));
    steps.push_back("quarter");
    KIT_TRY(check(allowed));
    steps.push_back("checked");
    return q + KIT_TRY(halfOrError(2));  // inside a larger expression
}

TEST(KitTry, GivesTheValueOrReturnsTheFirstError) {
    struct Case {
        const char* name;
        int n;
        bool allowed;
        std::optional<int> want;
        std::optional<int64_t> wantCode;
        std::vector<std::string> wantSteps;
    };
    const Case cases[] = {
        {"all steps", 8, true, 3, std::nullopt, {"halfOrError", "quarter", "checked"}},
        {"first step fails", 3, true, std::nullopt, 1, {}},
        {"second step fails", 6, true, std::nullopt, 1, {"halfOrError"}},
        {"void step fails", 8, false, std::nullopt, 2, {"halfOrError", "quarter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> steps;
        auto r = quarterThenCheck(c.n, c.allowed, steps);
        EXPECT_EQ(steps, c.wantSteps);
        ASSERT_EQ(r.ok(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(*r, *c.want);
        }
        if (c.wantCode) {
            EXPECT_EQ(r.error().code, *c.wantCode);
        }
    }
}

Result<std::unique_ptr<int>> boxed(bool ok) {
    if (!ok) return kOdd;
    return std::make_unique<int>(7);
}

Result<int> unbox(bool ok) {
    std::unique_ptr<int> p = KIT_TRY(boxed(ok));
    return *p;
}

Result<size_t> lengthOfNamed(const Result<std::string>& named) {
    std::string copy = KIT_TRY(named);  // a Result the caller still holds is copied from
    return copy.size();
}

Result<std::string> errorOnly() {
    KIT_TRY(boxed(false));
    return std::string("never");
}

TEST(KitTry, MovesOutOfTemporariesCopiesFromNamedResultsAndConvertsTheError) {
    EXPECT_EQ(unbox(true).value(), 7);
    EXPECT_EQ(unbox(false).error(), kOdd);
    const Result<std::string> named = std::string("四个字符");
    EXPECT_EQ(lengthOfNamed(named).value(), std::string("四个字符").size());
    EXPECT_EQ(*named, "四个字符");
    EXPECT_EQ(errorOnly().error(), kOdd);  // the Error crosses to a Result of another type
}

}  // namespace
