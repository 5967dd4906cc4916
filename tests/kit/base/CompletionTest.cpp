/*
 * Pins the contract of kit::Completion, a one-shot callback taking a Result. It is called at most
 * once and reads false afterwards, moves with its work, holds move-only captures, and survives its
 * holder being destroyed during the call. It can be shared as a copyable std::function whose
 * copies count as one completion, or abandoned on purpose. pairCompletion adapts a callback taking
 * a value and an optional error. In debug builds a second call, a call on an empty completion, or
 * a drop without a call aborts.
 */
#include "kit/base/Completion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kit::Completion;
using kit::Error;
using kit::Result;

const Error kFailed{"test", 9, "没有"};

TEST(Completion, HandsTheCallerTheValueOrTheErrorOnce) {
    struct Case {
        const char* name;
        Result<std::string> result;
        std::optional<std::string> wantValue;
        std::optional<Error> wantError;
    };
    const Case cases[] = {
        {"value", std::string("成功"), "成功", std::nullopt},
        {"error", kFailed, std::nullopt, kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Result<std::string>> heard;
        // The callback records what it got, so the test can count calls and compare the value or
        // error.
        Completion<std::string> done = [&](Result<std::string> r) { heard.push_back(r); };
        EXPECT_TRUE(done);
        done(c.result);
        EXPECT_FALSE(done) << "nothing is left to call once it has been called";
        ASSERT_EQ(heard.size(), 1u);
        // ok() must match whether a value was expected: true in the value case, false in the error
        // case.
        EXPECT_EQ(heard[0].ok(), c.wantValue.has_value());
        if (c.wantValue) {
            EXPECT_EQ(*heard[0], *c.wantValue);
        }
        if (c.wantError) {
            EXPECT_EQ(heard[0].error(), *c.wantError);
        }
    }
}

TEST(Completion, MovesWithTheWorkThatMustCallIt) {
    int calls = 0;
    Completion<void> first = [&](Result<void> r) { calls += r.ok() ? 1 : 100; };
    // Moving hands over the duty to call; the source reads empty, and dropping it later is not a
    // drop without a call.
    Completion<void> second = std::move(first);
    EXPECT_FALSE(first);  // NOLINT: reading a moved-from completion is what is checked here
    ASSERT_TRUE(second);
    std::vector<Completion<void>> held;
    held.push_back(std::move(second));
    // A default Result<void> is a success, so the callback adds 1 rather than 100.
    held.back()(Result<void>());
    EXPECT_EQ(calls, 1);
}

TEST(Completion, CarriesMoveOnlyCapturesAndValues) {
    auto box = std::make_unique<int>(41);
    std::unique_ptr<int> out;
    // The box is moved into the lambda, so the completion must accept a move-only callable, and
    // the lambda is mutable. With both values at 41, out ends at 41 + 41 - 41 + 1 = 42.
    Completion<std::unique_ptr<int>> done = [box = std::move(box), &out](auto r) mutable {
        out = std::move(r).value();
        *out += *box - 41 + 1;
    };
    done(std::make_unique<int>(41));
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, 42);
}

// The function may end the life of whatever held the completion; the call must not touch it
// afterwards (ASan sees it if it does).
TEST(Completion, SurvivesItsHolderGoingDuringTheCall) {
    struct Request {
        Completion<int> done;
    };
    auto request = std::make_shared<Request>();
    int heard = 0;
    request->done = [&request, &heard](Result<int> r) {
        heard = *r;
        // Resetting the pointer destroys the Request and the Completion that is running this
        // lambda; the call must return without touching its own state after this.
        request.reset();
    };
    request->done(5);
    EXPECT_EQ(heard, 5);
    EXPECT_FALSE(request);
}

// Interfaces that keep a std::function (copyable) take the shared form; its copies are one
// completion between them.
TEST(Completion, SharedFormGoesWhereACopyableFunctionIsKept) {
    std::vector<int> heard;
    Completion<int> done = [&](Result<int> r) { heard.push_back(*r); };
    // share() is called on an rvalue and consumes the completion. Every copy of the returned
    // function forwards to that one completion, so only one of the copies may call it.
    std::function<void(Result<int>)> kept = std::move(done).share();
    EXPECT_FALSE(done);  // NOLINT: the shared form has taken it
    auto copy = kept;
    // The copy is captured by value in a std::function, the way a task queue keeps work.
    std::function<void()> task = [copy] { copy(3); };
    task();
    EXPECT_EQ(heard, std::vector<int>{3});
}

TEST(Completion, AbandonedOnPurposeGoesWithoutACall) {
    bool called = false;
    {
        Completion<int> done = [&](Result<int>) { called = true; };
        // abandon() empties the completion, so leaving the scope neither calls it nor trips the
        // check for a drop without a call.
        done.abandon();
        EXPECT_FALSE(done);
    }
    EXPECT_FALSE(called);
}

TEST(PairCompletion, KeepsTheValueAndErrorShapeWithItsFailureValue) {
    struct Case {
        const char* name;
        Result<int64_t> result;
        int64_t wantId;
        std::optional<Error> wantError;
    };
    const int64_t kFailureId = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {"identifier", int64_t{123}, 123, std::nullopt},
        {"failure", kFailed, kFailureId, kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        int64_t id = 0;
        std::optional<Error> error;
        // The adapter passes kFailureId as the value next to the error on failure, and the value
        // with nullopt on success.
        Completion<int64_t> done = kit::pairCompletion(
            [&](int64_t i, std::optional<Error> e) {
                ++calls;
                id = i;
                error = e;
            },
            kFailureId);
        done(c.result);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(id, c.wantId);
        EXPECT_EQ(error, c.wantError);
    }
}

#ifndef NDEBUG
TEST(CompletionDeathTest, ASecondCallOrADropWithoutACallIsCaught) {
    // The threadsafe style re-runs the test binary for each death statement instead of forking the
    // current process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Completion<int> done = [](Result<int>) {};
            done(1);
            done(2);
        },
        "a completion was called a second time");
    EXPECT_DEATH({ Completion<int> done = [](Result<int>) {}; }, "destroyed without being called");
    EXPECT_DEATH(
        {
            Completion<int> done = [](Result<int>) {};
            done = [](Result<int>) {};  // the first one is lost uncalled
            done(1);
        },
        "destroyed without being called");
    EXPECT_DEATH(
        {
            Completion<int> empty;
            empty(1);
        },
        "an empty completion was called");
    // Copies of a shared form are one completion, so a call through the second copy is a second
    // call.
    EXPECT_DEATH(
        {
            Completion<int> done = [](Result<int>) {};
            auto kept = std::move(done).share();
            auto copy = kept;
            kept(1);
            copy(2);
        },
        "a completion was called a second time");
    // Dropping every copy of a shared form without calling any of them is a drop without a call.
    EXPECT_DEATH(
        {
            Completion<int> done = [](Result<int>) {};
            auto kept = std::move(done).share();
            auto copy = kept;
        },
        "destroyed without being called");
}
#endif

}  // namespace
