/*
 * Tests how JSON values convert into and out of each model field kind, the replaceable date
 * conversion, and Address parsing. Most cases go through throughField, which sets one value into
 * one field of a fresh Show and reads it back. Each case therefore shows both what set accepts and
 * what get gives back. The date test replaces the conversion that every date field uses, first
 * with an app pair and then with a null pair, under a DateConversionGuard. It then returns to the
 * kit's pair with resetModelDateConversion.
 */
#include "kit/base/ModelValue.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/base/Model.h"
#include "kit/base/ModelDateConversion.h"
#include "tests/kit/base/MapperTestModels.h"

namespace {

using json = nlohmann::json;
using mappertest::DateConversionGuard;
using mappertest::Show;

// One value set into one field of a Show and read back as its dictionary value (null: empty).
json throughField(const char* field, const json& value) {
    // A fresh Show per call keeps the cases independent of each other.
    Show show;
    const auto* f = Show::fields().find(field);
    // EXPECT rather than ASSERT, because this function returns a value; a missing field records a
    // failure and yields null.
    EXPECT_NE(f, nullptr) << field;
    if (!f) return nullptr;
    // The success flag of set is not needed: a refused value leaves the field empty, and get then
    // gives null, which is what refused cases expect.
    f->set(show, value);
    return f->get(show);
}

TEST(ModelValue, ConversionsBetweenJsonAndFieldKinds) {
    struct Case {
        const char* name;
        const char* field;
        json in;
        json want;
    };
    // A default json is null, the expected result for every refused input. Integer fields take
    // whole decimals, booleans and strict numeric text: 4.0 and "4.0" give 4, and "1e3" gives
    // 1000. Any fraction, plus sign, blank, hex prefix or trailing letter is refused, as is
    // 9.3e18, which is above the int64 maximum of about 9.22e18. Floating fields take integers,
    // booleans and text, but lose exactness past 2^53: 9007199254740993 becomes
    // 9007199254740992.0. They refuse the texts nan and inf, out-of-range text such as 1e400, and
    // a decimal comma.
    const json null;
    // Text fields write numbers in their shortest form (3.0 gives "3", 0.1 gives "0.1") and keep
    // the empty string, but refuse booleans and containers. Addresses need a letter-first scheme,
    // something after the colon, no blank, and complete percent escapes. Dates must use the exact
    // space-separated form with a real calendar day and an hour below 24. Lists and dictionaries
    // take only the matching JSON container, except that avinfo also parses JSON object text.
    const Case cases[] = {
        // integer
        {"integer", "show_id", 12, 12},
        {"negative integer", "show_id", -12, -12},
        {"whole decimal", "show_id", 4.0, 4},
        {"fraction", "show_id", 4.5, null},
        {"decimal past int64", "show_id", 9.3e18, null},
        {"true", "show_id", true, 1},
        {"false", "show_id", false, 0},
        {"numeric text", "show_id", "12", 12},
        {"negative text", "show_id", "-7", -7},
        {"leading zeros", "show_id", "007", 7},
        {"exponent text", "show_id", "1e3", 1000},
        {"whole decimal text", "show_id", "4.0", 4},
        {"fraction text", "show_id", "1.5", null},
        {"plus sign", "show_id", "+1", null},
        {"blank around", "show_id", " 12", null},
        {"trailing blank", "show_id", "12 ", null},
        {"trailing letters", "show_id", "12abc", null},
        {"empty text", "show_id", "", null},
        {"hex text", "show_id", "0x10", null},
        {"object", "show_id", json::object(), null},
        {"array", "show_id", json::array({1}), null},
        // floating
        {"decimal", "lat", 30.25, 30.25},
        {"integer into decimal", "lat", 30, 30.0},
        {"large integer into decimal", "lat", 9007199254740993, 9007199254740992.0},
        {"decimal text", "lat", "-0.125", -0.125},
        {"exponent decimal text", "lat", "2.5e-3", 0.0025},
        {"bool into decimal", "lat", true, 1.0},
        {"nan text", "lat", "nan", null},
        {"infinite text", "lat", "inf", null},
        {"out of range text", "lat", "1e400", null},
        {"comma text", "lat", "30,5", null},
        {"text object", "lat", json{{"v", 1}}, null},
        // text
        {"text", "show_intro", "西湖 ok", "西湖 ok"},
        {"empty text kept", "show_intro", "", ""},
        {"integer to text", "show_intro", 42, "42"},
        {"negative to text", "show_intro", -42, "-42"},
        {"big unsigned to text", "show_intro", 18446744073709551615ull, "18446744073709551615"},
        {"decimal to text", "show_intro", 2.5, "2.5"},
        {"whole decimal to text", "show_intro", 3.0, "3"},
        {"tenth to text", "show_intro", 0.1, "0.1"},
        {"bool to text", "show_intro", true, null},
        {"object to text", "show_intro", json{{"a", 1}}, null},
        {"array to text", "show_intro", json::array({"a"}), null},
        // address
        {"https address", "avatar_small", "https://h.example/a.jpg", "https://h.example/a.jpg"},
        {"escaped address", "avatar_small", "http://h/%E4%BD%A0?q=1#f", "http://h/%E4%BD%A0?q=1#f"},
        {"other scheme", "avatar_small", "jorvista://open?id=1", "jorvista://open?id=1"},
        {"relative path", "avatar_small", "/a/b.jpg", null},
        {"bare key", "avatar_small", "k/cover.jpg", null},
        {"scheme alone", "avatar_small", "http:", null},
        {"blank inside", "avatar_small", "http://h/a b.jpg", null},
        {"broken escape", "avatar_small", "http://h/%zz", null},
        {"cut escape", "avatar_small", "http://h/%4", null},
        {"digit first scheme", "avatar_small", "1http://h", null},
        {"empty address", "avatar_small", "", null},
        {"number address", "avatar_small", 5, null},
        // date, through the kit's conversion
        {"date", "create_time", "2026-06-15 06:00:00", "2026-06-15 06:00:00"},
        {"leap day", "create_time", "2024-02-29 12:00:00", "2024-02-29 12:00:00"},
        {"no leap day", "create_time", "2025-02-29 12:00:00", null},
        {"hour 24", "create_time", "2026-06-15 24:00:00", null},
        {"date alone", "create_time", "2026-06-15", null},
        {"T separator", "create_time", "2026-06-15T06:00:00", null},
        {"trailing zone", "create_time", "2026-06-15 06:00:00Z", null},
        {"number date", "create_time", 1781503200, null},
        // lists and dictionaries
        {"plain list", "img_list", json::array({"a", 1, nullptr}), json::array({"a", 1, nullptr})},
        {"object into plain list", "img_list", json::object(), null},
        {"text into plain list", "img_list", "[1]", null},
        {"dictionary", "extra", json{{"a", {{"b", nullptr}}}}, json{{"a", {{"b", nullptr}}}}},
        {"array into dictionary", "extra", json::array(), null},
        {"dictionary from text", "avinfo", "{\"a\": [1]}", json{{"a", {1}}}},
        {"array text into dictionary", "avinfo", "[1]", null},
        {"bad text into dictionary", "avinfo", "{", null},
        {"item list", "comment_list", json::array({{{"cmnt_id", 1}}}),
         json::array({{{"cmnt_id", 1}}})},
        {"object into item list", "comment_list", json{{"cmnt_id", 1}}, null},
        {"null", "show_intro", nullptr, null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.in.dump());
        const json got = throughField(c.field, c.in);
        // json equality treats 12 and 12.0 as equal, which is why the integer type is checked
        // separately below.
        EXPECT_EQ(got, c.want);
        // Integers must come back as integers, never through a double.
        if (c.want.is_number_integer()) {
            EXPECT_TRUE(got.is_number_integer());
        }
    }
}

TEST(ModelValue, KitDateConversionIsUtcToTheSecond) {
    struct Case {
        const char* text;
        double seconds;
    };
    // The expected seconds show the kit's text form is read and written as UTC with no local
    // offset. This holds for negative seconds before the epoch and for years 0 and 9999 at the
    // ends of the four-digit range.
    const Case cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2000-03-01 00:00:00", 951868800},
        {"2026-06-15 06:00:00", 1781503200},
        {"0000-01-01 00:00:00", -62167219200.0},
        {"9999-12-31 23:59:59", 253402300799.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = kit::modelDateFromText(c.text);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->timeIntervalSince1970(), c.seconds);
        EXPECT_EQ(kit::modelDateToText(*date), c.text);
    }
    // Fractions of a second are cut, also before 1970.
    EXPECT_EQ(kit::modelDateToText(kit::Date::fromTimeIntervalSince1970(0.999)),
              "1970-01-01 00:00:00");
    // -0.5 lands on the second before the epoch, so cutting rounds down rather than toward zero.
    EXPECT_EQ(kit::modelDateToText(kit::Date::fromTimeIntervalSince1970(-0.5)),
              "1969-12-31 23:59:59");
    // 253402300800 is one second past the largest case above, so it falls outside the
    // four-digit-year form and the text is empty.
    EXPECT_EQ(kit::modelDateToText(kit::Date::fromTimeIntervalSince1970(253402300800.0)), "");
}

TEST(ModelValue, ReplacedDateConversionServesEveryDateField) {
    // Declared before the first setModelDateConversion call, so it spans every change this test
    // makes to the conversion.
    DateConversionGuard guard;
    // An app conversion of its own: "@" and whole seconds since 1970.
    kit::setModelDateConversion(
        [](const std::string& text) -> std::optional<kit::Date> {
            // Text that lacks the leading @, or has nothing after it, is refused, so the kit's own
            // form fails under this conversion.
            if (text.size() < 2 || text[0] != '@') return std::nullopt;
            // stod reads the rest as seconds: "@60000" gives 60000.
            return kit::Date::fromTimeIntervalSince1970(std::stod(text.substr(1)));
        },
        [](kit::Date date) {
            return "@" + std::to_string(static_cast<int64_t>(date.timeIntervalSince1970()));
        });
    // The nested comment goes through the same conversion, so one replacement serves the date
    // fields of both models.
    auto show =
        Show::fromJson(json{{"create_time", "@60000"},
                            {"comment_list", {{{"cmnt_id", 1}, {"create_time", "@60001"}}}}});
    ASSERT_TRUE(show && show->create_time && show->comment_list);
    EXPECT_EQ(show->create_time->timeIntervalSince1970(), 60000.0);
    EXPECT_EQ(show->comment_list->at(0).create_time->timeIntervalSince1970(), 60001.0);
    EXPECT_EQ(show->toJson()["create_time"], "@60000");
    EXPECT_EQ(show->toJson()["comment_list"][0]["create_time"], "@60001");
    // A text the app's conversion refuses empties the field.
    auto refused = Show::fromJson(json{{"create_time", "2026-06-15 06:00:00"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->create_time);

    // No conversion at all: dates are neither read nor written.
    kit::setModelDateConversion(nullptr, nullptr);
    auto none = Show::fromJson(json{{"create_time", "2026-06-15 06:00:00"}, {"show_id", 1}});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->create_time);
    // A date set directly is kept in the member, but toJson omits it, leaving only show_id.
    none->create_time = kit::Date::fromTimeIntervalSince1970(1);
    EXPECT_EQ(none->toJson(), (json{{"show_id", 1}}));

    // The kit's pair comes back.
    kit::resetModelDateConversion();
    auto again = Show::fromJson(json{{"create_time", "2026-06-15 06:00:00"}});
    ASSERT_TRUE(again && again->create_time);
    // 1781503200 is what the kit's pair gives for this text, matching the earlier UTC case.
    EXPECT_EQ(again->create_time->timeIntervalSince1970(), 1781503200.0);
}

TEST(Address, KeepsTheTextAndItsScheme) {
    // parse keeps the text exactly as given, and scheme returns the part before the first colon
    // with its case kept.
    auto a = kit::Address::parse("HTTPS://Example.com:8443/p?q#f");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "HTTPS://Example.com:8443/p?q#f");
    EXPECT_EQ(a->scheme(), "HTTPS");
    auto b = kit::Address::parse("mailto:a@b.c");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->scheme(), "mailto");
    // Equality follows the text, so the same text parsed twice compares equal.
    EXPECT_EQ(*a, *kit::Address::parse("HTTPS://Example.com:8443/p?q#f"));
    EXPECT_FALSE(*a == *b);
    // A tab or an embedded NUL makes the text invalid; the explicit length of 12 keeps the NUL
    // inside the string.
    EXPECT_FALSE(kit::Address::parse("http://h/a\tb"));
    EXPECT_FALSE(kit::Address::parse(std::string("http://h/a\0b", 12)));
    // An empty scheme is refused.
    EXPECT_FALSE(kit::Address::parse("://h"));
}

}  // namespace
