/*
 * Tests the kit's JSON helpers. parseJson accepts exactly one complete value and answers nullopt
 * otherwise, and a scan before the parser refuses texts that are too deep or hold too many values.
 * readJson tells which of those refusals applied. removeNulls drops null object members without
 * recursing, and jsonText writes without throwing. The limits are read from kJsonMaxDepth and
 * kJsonMaxValues, so the cases follow those constants.
 */
#include "kit/base/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using json = nlohmann::json;

TEST(Json, ParseAnswersOnlyForOneWholeValue) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<json> want;
    };
    // Every refusal comes back as nullopt, not as an exception. That includes text after a valid
    // value and bytes that are not UTF-8.
    const Case cases[] = {
        {"object", R"({"a": [1, 2.5, "x", null, true]})",
         json{{"a", {1, 2.5, "x", nullptr, true}}}},
        {"array", "[1]", json::array({1})},
        {"scalar", "\"s\"", json("s")},
        {"surrounding blanks", " \n{} \t", json::object()},
        {"big id", "9223372036854775807", json(9223372036854775807ll)},
        {"empty", "", std::nullopt},
        {"blank", "   ", std::nullopt},
        {"trailing garbage", "{} x", std::nullopt},
        {"two values", "{}{}", std::nullopt},
        {"unterminated", R"({"a": )", std::nullopt},
        {"html error page", "<html>502</html>", std::nullopt},
        {"single quotes", "{'a': 1}", std::nullopt},
        {"invalid utf-8", "\"\xff\xfe\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::parseJson(c.text), c.want);
    }
    // Integers stay integers of the exact value.
    auto big = kit::parseJson("[9007199254740993]");
    ASSERT_TRUE(big);
    EXPECT_TRUE((*big)[0].is_number_unsigned());
    EXPECT_EQ((*big)[0].get<uint64_t>(), 9007199254740993ull);
}

TEST(Json, RemoveNullsDropsObjectMembersAndKeepsArrayPlaces) {
    struct Case {
        const char* name;
        const char* in;
        const char* want;
    };
    // A null member of an object is dropped, but an object left empty by that stays in place.
    // Nulls in arrays keep their places, so indexes do not shift.
    const Case cases[] = {
        {"flat", R"({"a": null, "b": 1})", R"({"b": 1})"},
        {"nested", R"({"a": {"b": null, "c": {"d": null}}, "e": null})", R"({"a": {"c": {}}})"},
        {"array places kept", R"({"l": [null, 1, null]})", R"({"l": [null, 1, null]})"},
        {"objects in arrays cleaned", R"([{"a": null, "b": [{"c": null}]}, null])",
         R"([{"b": [{}]}, null])"},
        {"null alone", "null", "null"},
        {"scalar", "\"x\"", "\"x\""},
        {"nothing to do", R"({"a": [1, {"b": false}], "c": ""})",
         R"({"a": [1, {"b": false}], "c": ""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::removeNulls(*kit::parseJson(c.in)), *kit::parseJson(c.want));
    }
}

// Builds depth copies of open, then middle, then depth copies of close. With "[", "1", "]" and a
// depth of 3 it gives [[[1]]].
std::string nested(int depth, const std::string& open, const std::string& middle,
                   const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += middle;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(Json, NestingPastTheLimitIsRefusedBeforeParsing) {
    const int limit = kit::kJsonMaxDepth;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // Each {"a":[ opens two levels, so limit / 2 repeats reach exactly the limit. The string case
    // puts ten thousand brackets and an escaped quote inside one string, so the depth scan must
    // track strings and their escapes.
    const Case cases[] = {
        {"arrays at the limit", nested(limit, "[", "1", "]"), true},
        {"objects and arrays at the limit", nested(limit / 2, "{\"a\":[", "1", "]}"), true},
        {"one past the limit", nested(limit + 1, "[", "", "]"), false},
        {"a few thousand deep, about 10 KB", nested(5000, "[", "", "]"), false},
        {"a million deep, unclosed", std::string(1'000'000, '['), false},
        {"brackets inside strings do not count", "[\"" + std::string(10'000, '[') + "\\\"{{{\"]",
         true},
        {"a closing bracket too many is only a syntax error", "]]]" + nested(limit, "[", "", "]"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::parseJson(c.text).has_value(), c.parses);
    }
    // jsonNestingWithin counts object levels too: three nested objects fit a limit of 3, and four
    // do not.
    EXPECT_TRUE(kit::jsonNestingWithin(nested(3, "{\"a\":", "1", "}"), 3));
    EXPECT_FALSE(kit::jsonNestingWithin(nested(4, "{\"a\":", "1", "}"), 3));
}

TEST(Json, ValuesAreCountedBeforeParsingAndTooManyAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        size_t values;
    };
    // The count is one per value plus one per object member name. For {"a":1,"bc":"x"} that is the
    // object, two names and two values, 5.
    const Case cases[] = {
        {"one number", "42", 1},
        {"literals", "[true,false,null]", 4},
        {"negative and exponent numbers", "[-1.5e3, 0 ,7]", 4},
        {"an object's names count", R"({"a":1,"bc":"x"})", 5},
        {"empty containers", "[{},[],{}]", 4},
        {"brackets and commas inside strings", R"(["[,{:}]", "\"]"])", 3},
        {"whitespace around everything", " [ 1 ,\n\t2 ] ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::jsonValueCount(c.text), c.values);
        // Each text parses with its exact count as the limit and fails with one less, so the limit
        // is inclusive.
        ASSERT_TRUE(kit::parseJson(c.text, c.values)) << "at the limit";
        EXPECT_FALSE(kit::parseJson(c.text, c.values - 1)) << "one past the limit";
    }
    // Counting stops soon after the limit: a huge text is not walked to its end.
    std::string many = "[";
    for (int i = 0; i < 100'000; ++i)
        many += "1,";
    many += "1]";
    EXPECT_EQ(kit::jsonValueCount(many), 100'002u);
    // With a limit of 10 the count stops at 11, the first value past the limit, instead of walking
    // the whole text.
    EXPECT_EQ(kit::jsonValueCount(many, 10), 11u);
    // The shipped limit holds a large page and refuses a list of tiny values that fits the body
    // limit many times over.
    std::string tiny = "[";
    // kJsonMaxValues + 1 zeros plus the enclosing array make kJsonMaxValues + 2 values, just over
    // the limit.
    for (size_t i = 0; i <= kit::kJsonMaxValues; ++i)
        tiny += i ? ",0" : "0";
    tiny += "]";
    EXPECT_FALSE(kit::parseJson(tiny));
}

TEST(Json, ARefusalSaysWhetherTheTextWasBrokenOrOnlyTooLarge) {
    using kit::JsonRefusal;
    struct Case {
        const char* name;
        std::string text;
        size_t maxValues;
        std::optional<JsonRefusal> refusal;  // nullopt: read
    };
    // The text is judged up to and including the first value past the limit. A break there or
    // earlier is NotJson, and a break after it is TooManyValues. Nesting past the depth limit is
    // NotJson even when the count limit is crossed first.
    const Case cases[] = {
        {"at the limit", "[0,0,0]", 4, std::nullopt},
        {"one value past the limit", "[0,0,0]", 3, JsonRefusal::TooManyValues},
        {"an object past the limit", R"({"a":{"b":[1,2]}})", 5, JsonRefusal::TooManyValues},
        {"broken before the limit, counted past it", "[0,,0,0]", 3, JsonRefusal::NotJson},
        {"a bad escape at the limit", R"([0,0,"\u12",0,0])", 3, JsonRefusal::NotJson},
        // Like a body past the size limit, it is refused before its end is seen.
        {"broken after the first value past the limit", "[0,0,0,0", 3, JsonRefusal::TooManyValues},
        {"two values past the limit", "[0,0] [0,0]", 3, JsonRefusal::NotJson},
        {"invalid UTF-8 past the limit", "[\"\xff\",0,0]", 3, JsonRefusal::NotJson},
        {"not JSON within the limit", "<html>", 100, JsonRefusal::NotJson},
        {"empty", "", 100, JsonRefusal::NotJson},
        {"nested past the depth limit", std::string(600, '[') + std::string(600, ']'), 10,
         JsonRefusal::NotJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = kit::readJson(c.text, c.maxValues);
        if (!c.refusal) {
            ASSERT_TRUE(std::holds_alternative<nlohmann::json>(read));
            // A read value must equal what nlohmann's own parser makes of the same text.
            EXPECT_EQ(std::get<nlohmann::json>(read), nlohmann::json::parse(c.text));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<JsonRefusal>(read));
        EXPECT_EQ(std::get<JsonRefusal>(read), *c.refusal);
        EXPECT_FALSE(kit::parseJson(c.text, c.maxValues));
    }
}

TEST(Json, RemoveNullsWalksAnyDepthWithoutRecursion) {
    // Built in code, past any limit a parse would allow: the walk itself must not recurse.
    const int depth = 100000;
    // Each pass wraps the value as {"a": [null, previous], "n": null}. Every level then has one
    // member to drop and one array null to keep, and the innermost {"z": null} should end as {}.
    json value = json{{"z", nullptr}};
    for (int i = 0; i < depth; ++i) {
        json outer = json::object();
        outer["a"] = json::array({nullptr, std::move(value)});
        outer["n"] = nullptr;
        value = std::move(outer);
    }
    json cleaned = kit::removeNulls(std::move(value));
    const json* node = &cleaned;
    for (int i = 0; i < depth; ++i) {
        ASSERT_FALSE(node->contains("n"));
        ASSERT_TRUE((*node)["a"][0].is_null());
        node = &(*node)["a"][1];
    }
    EXPECT_EQ(*node, json::object());
}

TEST(Json, TextNeverThrows) {
    EXPECT_EQ(kit::jsonText(json{{"a", {1, "x"}}}), R"({"a":[1,"x"]})");
    EXPECT_EQ(kit::jsonText(json{{"big", 9007199254740993ull}}), R"({"big":9007199254740993})");
    std::string text;
    EXPECT_NO_THROW(text = kit::jsonText(json(std::string("a\xff"))));
    // The 0xFF byte is not valid UTF-8. It is written as U+FFFD, whose UTF-8 bytes are EF BF BD,
    // instead of throwing.
    EXPECT_EQ(text, "\"a\xEF\xBF\xBD\"");
}

}  // namespace
