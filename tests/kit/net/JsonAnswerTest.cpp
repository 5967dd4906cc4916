/*
 * Tests JsonAnswer::read, which takes an HTTP status, a body and a flag for removing nulls, and
 * returns either a result carrying the status and an optional parsed answer or a kit.net error.
 * The first table covers how status and body choose between an answer, no answer and an error; the
 * second compares whole errors, descriptions included, to check that a valid body with too many
 * values is told apart from a broken one, with and without null removal.
 */
#include "kit/net/JsonAnswer.h"

#include <gtest/gtest.h>

#include "kit/base/Json.h"
#include "kit/net/NetError.h"

namespace {

using kit::JsonAnswer;
using kit::NetError;
using nlohmann::json;

// Only objects and arrays are accepted: a bare number is refused, and an empty or blank body under
// 200 or 204 gives a result with no answer. Statuses 302, 404 and 500 become errors whose code is
// the status itself, even with a valid JSON body, and 5000 levels of nesting are refused either
// way.
TEST(JsonAnswer, StatusAndBodyDecideTheOutcome) {
    struct Case {
        const char* name;
        long status;
        std::string body;
        bool removeNulls;
        std::optional<json> answer;
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"object", 200, R"({"a":null,"b":1})", false, json{{"a", nullptr}, {"b", 1}}, {}},
        {"object, nulls removed", 200, R"({"a":null,"b":1})", true, json{{"b", 1}}, {}},
        {"list", 201, "[1,2]", false, json{1, 2}, {}},
        {"empty body is no answer", 200, "", false, std::nullopt, {}},
        {"blank body is no answer", 204, " \r\n", false, std::nullopt, {}},
        {"html", 200, "<html>oops</html>", false, std::nullopt, NetError::CannotDecodeContent},
        {"bare number", 200, "42", false, std::nullopt, NetError::CannotDecodeContent},
        {"truncated", 200, R"({"a":)", false, std::nullopt, NetError::CannotDecodeContent},
        {"bad utf-8", 200, "{\"a\":\"\xff\"}", false, std::nullopt, NetError::CannotDecodeContent},
        {"nested past the limit", 200, std::string(5000, '[') + std::string(5000, ']'), false,
         std::nullopt, NetError::CannotDecodeContent},
        {"nested past the limit, nulls removed", 200,
         std::string(5000, '[') + std::string(5000, ']'), true, std::nullopt,
         NetError::CannotDecodeContent},
        {"not found with json", 404, R"({"a":1})", false, std::nullopt, 404},
        {"server error", 500, "", false, std::nullopt, 500},
        {"redirect left over", 302, "", false, std::nullopt, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = JsonAnswer::read(c.status, c.body, c.removeNulls);
        // An error is returned exactly when the case expects an error code.
        ASSERT_EQ(!r, c.errorCode.has_value());
        if (r) {
            EXPECT_EQ(r->statusCode, c.status);
            EXPECT_EQ(r->answer, c.answer);
        } else {
            EXPECT_EQ(r.error().domain, "kit.net");
            EXPECT_EQ(r.error().code, *c.errorCode);
            EXPECT_FALSE(r.error().description.empty());
        }
    }
}

TEST(JsonAnswer, ARefusalNamesItsCause) {
    // A valid answer of more values than the limit is too large, not broken; one broken before
    // the limit stays broken however many values it seems to hold.
    std::string zeros = "[0";
    // kJsonMaxValues zeros after the first, so the array holds one number more than the limit.
    for (size_t i = 0; i < kit::kJsonMaxValues; ++i)
        zeros += ",0";
    struct Case {
        const char* name;
        std::string body;
        int64_t code;
        const char* description;
    };
    const Case cases[] = {
        {"more values than the limit", zeros + "]", NetError::DataLengthExceedsMaximum,
         "服务器返回的数据过大"},
        {"as many values, broken at the start", "[0,," + zeros.substr(1) + "]",
         NetError::CannotDecodeContent, "服务器返回的数据不是有效的JSON"},
        {"not JSON", "<html>oops</html>", NetError::CannotDecodeContent,
         "服务器返回的数据不是有效的JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing nulls must not change which refusal is given.
        for (bool removeNulls : {false, true}) {
            auto r = JsonAnswer::read(200, c.body, removeNulls);
            ASSERT_FALSE(r);
            // The whole Error is compared, so the domain, code and description must all match.
            EXPECT_EQ(r.error(), (kit::Error{NetError::kDomain, c.code, c.description}));
        }
    }
}

}  // namespace
