/*
 * Tests how FormEncoding turns JSON parameters into a form body and decodes a body back into
 * key-value pairs. Round trips check that text containing separators, escapes or non-ASCII bytes
 * stays one value. Exact cases pin the bytes that encode writes, and decode cases pin how plus
 * signs and broken escapes are read.
 */
#include "kit/net/FormEncoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace {

using kit::FormEncoding;
using nlohmann::json;

// Duplicate keys collapse to their first occurrence, so size checks are made on the vector before
// it is turned into a map.
std::map<std::string, std::string> asMap(
    const std::vector<std::pair<std::string, std::string>>& v) {
    return {v.begin(), v.end()};
}

TEST(FormEncoding, TextsThatCouldBreakAFormSurviveARoundTripAsOneValue) {
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"chinese", "北京故宫 · 太和殿"},
        {"ampersand adding a field", "a&gender=2"},
        {"equals", "x=y=z"},
        {"plus is not a space", "1+1 = 2"},
        {"percent", "100% 真 %41 %zz %"},
        {"newlines", "line1\nline2\r\nline3"},
        {"emoji and quotes", "好😀 \"'<>#?/;"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = FormEncoding::encode(json{{"nick_name", c.value}, {"uid", "u1"}});
        auto fields = FormEncoding::decode(body);
        ASSERT_EQ(fields.size(), 2u) << body;
        EXPECT_EQ(asMap(fields),
                  (std::map<std::string, std::string>{{"nick_name", c.value}, {"uid", "u1"}}));
        // Only unreserved characters and the separators the encoder itself wrote remain raw.
        for (char ch : body) {
            // The cast comes first because UTF-8 bytes above 0x7F are negative as char, and
            // isalnum on a negative value other than EOF is undefined.
            auto u = static_cast<unsigned char>(ch);
            EXPECT_TRUE(std::isalnum(u) || std::string("-._~%&=").find(ch) != std::string::npos)
                << "raw character " << int(u) << " in " << body;
        }
    }
}

TEST(FormEncoding, ExactBytesOnTheWire) {
    struct Case {
        json parameters;
        std::string want;
    };
    // Every byte other than letters, digits and -._~ is escaped, and a space becomes %20. Keys are
    // sorted at each level. true and false become 1 and 0, null gives an empty value, arrays
    // repeat key[], and objects use key[name].
    const Case cases[] = {
        {{{"q", "a&b=c+d%"}}, "q=a%26b%3Dc%2Bd%25"},
        {{{"q", "a b\n"}}, "q=a%20b%0A"},
        {{{"q", "中"}}, "q=%E4%B8%AD"},
        {{{"k&=", "v"}}, "k%26%3D=v"},
        {{{"b", 2}, {"a", 1}}, "a=1&b=2"},  // sorted keys
        {{{"page", 0}, {"id", -9007199254740993LL}}, "id=-9007199254740993&page=0"},
        {{{"lat", 39.5}}, "lat=39.5"},
        {{{"on", true}, {"off", false}}, "off=0&on=1"},
        {{{"none", nullptr}}, "none="},
        {{{"ids", {3, 17}}}, "ids%5B%5D=3&ids%5B%5D=17"},
        {{{"geo", {{"lng", 1}, {"lat", 2}}}}, "geo%5Blat%5D=2&geo%5Blng%5D=1"},
        {json::object(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.dump());
        EXPECT_EQ(FormEncoding::encode(c.parameters), c.want);
    }
}

TEST(FormEncoding, DecodeReadsPlusAsSpaceAndKeepsBrokenEscapes) {
    EXPECT_EQ(FormEncoding::percentDecode("a+b%20c"), "a b c");
    EXPECT_EQ(FormEncoding::percentDecode("100%"), "100%");
    EXPECT_EQ(FormEncoding::percentDecode("%zz%4"), "%zz%4");
    // Empty pairs between && are dropped, and a key with no = gets an empty value.
    EXPECT_EQ(asMap(FormEncoding::decode("a=1&&flag&b=%E4%B8%AD")),
              (std::map<std::string, std::string>{{"a", "1"}, {"flag", ""}, {"b", "中"}}));
}

}  // namespace
