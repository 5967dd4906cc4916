/*
 * Tests how kit::Model fills a model from a JSON object and writes it back, using the models in
 * MapperTestModels.h. fromJson answers either a model or a kit::Error in kModelErrorDomain. A
 * value of the wrong kind empties only its member, unless the field is Required, in which case no
 * model is made. toJson leaves out empty members, so comparing it with the input shows which
 * values were taken. Cases cover exact 64-bit ids, lists with unusable items, JSON sent as text, a
 * derived model's fields, and values with no JSON form.
 */
#include "kit/base/Model.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kit/base/Json.h"
#include "tests/kit/base/MapperTestModels.h"

namespace {

using json = nlohmann::json;
using mappertest::Comment;
using mappertest::DateConversionGuard;
using mappertest::Show;
using mappertest::ShownComment;
using mappertest::VideoRow;

// Uses EXPECT rather than ASSERT, so a bad fixture is reported and the caller still gets a value.
// That value is null, which fromJson refuses as not an object.
json parsed(const std::string& text) {
    auto value = kit::parseJson(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(json());
}

TEST(ModelMapper, FillsEveryKindFromAnAnswer) {
    auto show = Show::fromJson(parsed(R"({
        "show_id": 42, "lat": 30.25, "show_intro": "西湖",
        "avatar_small": "https://media.example.com/a/b.jpg?x=1",
        "create_time": "2026-06-15 06:00:00",
        "comment_list": [{"cmnt_id": 7, "comment": "好", "create_time": "2026-06-14 23:59:59"}],
        "img_list": ["k/1.jpg", 2, {"x": 1}],
        "avinfo": {"streams": [{"width": 640, "height": 480}]},
        "extra": {}
    })"));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->show_id, 42);
    EXPECT_EQ(show->lat, 30.25);
    EXPECT_EQ(show->show_intro, "西湖");
    ASSERT_TRUE(show->avatar_small);
    EXPECT_EQ(show->avatar_small->text(), "https://media.example.com/a/b.jpg?x=1");
    EXPECT_EQ(show->avatar_small->scheme(), "https");
    ASSERT_TRUE(show->create_time);
    // The default conversion reads the text as UTC. 1781503200 is 20619 days and six hours after
    // the epoch, and the comment's 1781481599 is one second before that day starts.
    EXPECT_EQ(show->create_time->timeIntervalSince1970(), 1781503200.0);
    ASSERT_TRUE(show->comment_list);
    ASSERT_EQ(show->comment_list->size(), 1u);
    EXPECT_EQ(show->comment_list->at(0).cmnt_id, 7);
    EXPECT_EQ(show->comment_list->at(0).comment, "好");
    EXPECT_EQ(show->comment_list->at(0).create_time->timeIntervalSince1970(), 1781481599.0);
    // img_list keeps items of any kind exactly as sent.
    EXPECT_EQ(json(*show->img_list), parsed(R"(["k/1.jpg", 2, {"x": 1}])"));
    EXPECT_EQ(show->avinfo->at("streams").at(0).at("width"), 640);
    ASSERT_TRUE(show->extra);
    EXPECT_TRUE(show->extra->empty());
}

TEST(ModelMapper, EmptyAnswerUnknownKeysAndNullsLeaveFieldsEmpty) {
    struct Case {
        const char* name;
        const char* answer;
        json wantDictionary;
    };
    // Keys match exactly, so a different case or a trailing space makes a key unknown and ignored.
    // A show_id nested inside an unknown member is not used.
    const Case cases[] = {
        {"empty object", "{}", json::object()},
        {"only unknown keys", R"({"nobody": 1, "Show_Id": 2, "show_id ": 3})", json::object()},
        {"nulls everywhere", R"({"show_id": null, "show_intro": null, "comment_list": null,
                                 "avinfo": null, "img_list": null, "create_time": null})",
         json::object()},
        {"known among unknown", R"({"x": [1], "show_intro": "a", "y": {"show_id": 5}})",
         json{{"show_intro", "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto show = Show::fromJson(parsed(c.answer));
        ASSERT_TRUE(show) << show.error();
        // toJson omits empty members, so an empty object means nothing was filled.
        EXPECT_EQ(show->toJson(), c.wantDictionary);
    }
}

TEST(ModelMapper, AMismatchedValueEmptiesOnlyItsField) {
    const json base = parsed(R"({"show_id": 1, "lat": 2.5, "show_intro": "t",
        "avatar_small": "http://h/a.png", "create_time": "2026-01-02 03:04:05",
        "comment_list": [{"cmnt_id": 1}], "img_list": [], "avinfo": {"a": 1}})");
    struct Case {
        const char* key;
        json badValue;
    };
    // Show has no Required field, so each bad value still makes a model and only its own key is
    // missing from toJson. Text with non-digits is no id, a relative path is no address, a date
    // needs its time part, and a number is not a date.
    const Case cases[] = {
        {"show_id", json::object()},   {"show_id", "12abc"},
        {"lat", json::array({1})},     {"show_intro", json{{"a", 1}}},
        {"show_intro", json::array()}, {"avatar_small", "/relative/path.png"},
        {"avatar_small", 5},           {"create_time", "2026-01-02"},
        {"create_time", 1781503200},   {"comment_list", json{{"cmnt_id", 1}}},
        {"img_list", "k/1.jpg"},       {"avinfo", json::array({1, 2})},
        {"avinfo", "not json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.badValue.dump());
        json answer = base;
        answer[c.key] = c.badValue;
        auto show = Show::fromJson(answer);
        ASSERT_TRUE(show) << show.error();
        json want = base;
        want.erase(c.key);
        EXPECT_EQ(show->toJson(), want);
    }
}

TEST(ModelMapper, RequiredFieldsDecideWhetherAModelIsMade) {
    const json complete = parsed(R"({"video_id": 3, "video_name": "a.mp4",
                                     "create_time": "2026-06-15 06:00:00"})");
    struct Case {
        const char* name;
        json patch;  // merged into the complete row; null removes the key
        bool made;
        const char* wantInError;
    };
    // The complete row lacks lat and qn_key, and the second case adds only lat, yet both rows are
    // made.
    const Case cases[] = {
        {"complete row", json::object(), true, ""},
        {"optional column absent and qn_key marked both ways", json{{"lat", 1.5}}, true, ""},
        {"key missing", json{{"video_id", nullptr}}, false, "\"video_id\" is missing"},
        {"name missing", json{{"video_name", nullptr}}, false, "\"video_name\" is missing"},
        {"key not a number", json{{"video_id", "three"}}, false,
         "\"video_id\" is not a usable value"},
        {"date in another form", json{{"create_time", "15/06/2026"}}, false,
         "\"create_time\" is not a usable value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json row = complete;
        // merge_patch replaces the patched keys and removes a key patched with null, so each case
        // differs from the complete row in one field.
        row.merge_patch(c.patch);
        auto video = VideoRow::fromJson(row);
        EXPECT_EQ(video.ok(), c.made);
        // The error is read only when the row was expected to fail and did. A row made by mistake
        // is already reported by the line above.
        if (!c.made && !video) {
            const kit::Error& err = video.error();
            EXPECT_EQ(err.domain, kit::kModelErrorDomain);
            EXPECT_EQ(err.code, kit::kModelErrorRequiredField);
            EXPECT_NE(err.description.find(c.wantInError), std::string::npos) << err;
        }
    }

    // A value null in the row itself counts as missing, as a database NULL does.
    json withNull = complete;
    // Here the value is set to null rather than removed, unlike the patches above.
    withNull["video_name"] = nullptr;
    EXPECT_FALSE(VideoRow::fromJson(withNull));
    // A row with nothing in it fails on the first required field it reaches.
    auto empty = VideoRow::fromJson(json::object());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().code, kit::kModelErrorRequiredField);
}

TEST(ModelMapper, OnlyObjectsMakeModels) {
    // A string holding object text is still a string. JsonFromText applies only to a field's
    // value, never to the whole answer.
    for (const char* text : {"[]", "[{\"show_id\": 1}]", "\"{}\"", "null", "3", "true"}) {
        SCOPED_TRACE(text);
        auto show = Show::fromJson(parsed(text));
        ASSERT_FALSE(show);
        EXPECT_EQ(show.error().domain, kit::kModelErrorDomain);
        EXPECT_EQ(show.error().code, kit::kModelErrorNotAnObject);
    }
}

TEST(ModelMapper, ListItemsThatAreNotModelsAreSkipped) {
    // Items that are not objects, and objects without a usable Required cmnt_id, are skipped. The
    // item with id 4 is kept with its mismatched comment emptied, since comment is not Required.
    auto show = Show::fromJson(parsed(R"({"comment_list": [
        {"cmnt_id": 1, "comment": "first"},
        2, "three", null, [{"cmnt_id": 9}], true,
        {"comment": "no id, so no comment"},
        {"cmnt_id": "x"},
        {"cmnt_id": 4, "comment": {"not": "text"}},
        {"cmnt_id": 5}
    ]})"));
    ASSERT_TRUE(show && show->comment_list);
    std::vector<int64_t> ids;
    for (const auto& c : *show->comment_list)
        ids.push_back(c.cmnt_id.value());
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 4, 5}));
    EXPECT_EQ(show->comment_list->at(0).comment, "first");
    // at(1) is the item with id 4.
    EXPECT_FALSE(show->comment_list->at(1).comment);

    // An empty array is an empty list, not an absent one.
    auto empty = Show::fromJson(parsed(R"({"comment_list": []})"));
    ASSERT_TRUE(empty && empty->comment_list);
    EXPECT_TRUE(empty->comment_list->empty());
    // An empty list is written back as an empty array, not left out.
    EXPECT_EQ(empty->toJson(), parsed(R"({"comment_list": []})"));
}

TEST(ModelMapper, IdentifiersBeyondDoublePrecisionStayExact) {
    struct Case {
        const char* name;
        const char* answer;
        std::optional<int64_t> want;
    };
    // A value outside the int64 range, whether a number or digit text, empties show_id but still
    // makes the model, since show_id is not Required. Digit text within range is read exactly.
    const Case cases[] = {
        {"2^53 + 1", R"({"show_id": 9007199254740993})", 9007199254740993},
        {"largest", R"({"show_id": 9223372036854775807})", std::numeric_limits<int64_t>::max()},
        {"smallest", R"({"show_id": -9223372036854775808})", std::numeric_limits<int64_t>::min()},
        {"one past largest", R"({"show_id": 9223372036854775808})", std::nullopt},
        {"largest unsigned", R"({"show_id": 18446744073709551615})", std::nullopt},
        {"2^53 + 1 as text", R"({"show_id": "9007199254740993"})", 9007199254740993},
        {"largest as text", R"({"show_id": "9223372036854775807"})",
         std::numeric_limits<int64_t>::max()},
        {"overflow as text", R"({"show_id": "9223372036854775808"})", std::nullopt},
        {"underflow as text", R"({"show_id": "-9223372036854775809"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto show = Show::fromJson(parsed(c.answer));
        ASSERT_TRUE(show);
        EXPECT_EQ(show->show_id, c.want);
        if (c.want) {
            // Written back, the wire text carries the same digits.
            EXPECT_EQ(kit::jsonText(show->toJson()),
                      "{\"show_id\":" + std::to_string(*c.want) + "}");
        }
    }
}

TEST(ModelMapper, DictionaryRoundTripIsLossless) {
    // Each dictionary must come back exactly, including the nulls inside img_list and the "k"
    // member, which are kept rather than removed. The numbers cover the smallest and largest
    // doubles and the int64 extremes, and the dates cover a time before the epoch and the first
    // and last years.
    const char* dictionaries[] = {
        R"({"show_id": 9223372036854775807, "lat": 0.1, "show_intro": "",
            "avatar_small": "https://h.example/p%20q/%E4%BD%A0.jpg",
            "create_time": "2024-02-29 23:59:59",
            "comment_list": [{"cmnt_id": -9223372036854775808, "comment": "a'b\"c\\n",
                              "create_time": "1969-12-31 23:59:59"},
                             {"cmnt_id": 0}],
            "img_list": ["a", null, 1.5, [[]], {"k": null}],
            "avinfo": {"streams": [{"width": 640, "height": 480}], "format": {"duration": "3.2"}},
            "extra": {"nested": {"deeper": [1, {"x": "y"}]}}})",
        R"({"show_id": -1, "lat": -1e300, "comment_list": []})",
        R"({"lat": 5e-324, "img_list": []})",
        R"({"lat": 1.7976931348623157e308, "show_id": 9007199254740993})",
        R"({"create_time": "0001-01-01 00:00:00"})",
        R"({"create_time": "9999-12-31 23:59:59"})",
    };
    for (const char* text : dictionaries) {
        SCOPED_TRACE(text);
        const json original = parsed(text);
        auto show = Show::fromJson(original);
        ASSERT_TRUE(show);
        const json dictionary = show->toJson();
        EXPECT_EQ(dictionary, original);
        // Through the wire text too: doubles print with enough digits to come back equal.
        auto again = Show::fromJson(parsed(kit::jsonText(dictionary)));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->toJson(), original);
    }
}

TEST(ModelMapper, AvinfoSentAsTextEqualsAvinfoSentAsObject) {
    const json object = parsed(R"({"streams": [{"width": 640, "height": 480}]})");
    auto asObject = Show::fromJson(json{{"avinfo", object}, {"show_id", 1}});
    // The same object sent as its dumped text must fill avinfo just as the object does.
    auto asText = Show::fromJson(json{{"avinfo", object.dump()}, {"show_id", 1}});
    auto asBadText = Show::fromJson(json{{"avinfo", "{\"streams\": ["}, {"show_id", 1}});
    ASSERT_TRUE(asObject && asText && asBadText);
    EXPECT_EQ(json(*asObject->avinfo), object);
    // Written back, the text form comes out as an object, like the object form.
    EXPECT_EQ(asText->toJson(), asObject->toJson());
    EXPECT_FALSE(asBadText->avinfo);
    // Unparseable text empties only avinfo; show_id is still read.
    EXPECT_EQ(asBadText->show_id, 1);
    // A field without the marker takes no text for a dictionary.
    auto extraText = Show::fromJson(json{{"extra", object.dump()}});
    ASSERT_TRUE(extraText);
    EXPECT_FALSE(extraText->extra);
}

TEST(ModelMapper, DerivedModelIsBuiltFromTheBaseDictionary) {
    auto comment = Comment::fromJson(parsed(
        R"({"cmnt_id": 9007199254740993, "comment": "hi", "create_time": "2026-06-15 06:00:00",
            "count_useful": 3})"));
    ASSERT_TRUE(comment);
    // The base model does not know the derived model's field.
    EXPECT_EQ(comment->toJson().count("count_useful"), 0u);

    json dictionary = comment->toJson();
    dictionary["count_useful"] = 4;
    // expanded is not in the field list, so fromJson leaves it false.
    auto shown = ShownComment::fromJson(dictionary);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->expanded);
    EXPECT_EQ(shown->cmnt_id, 9007199254740993);
    EXPECT_EQ(shown->comment, "hi");
    EXPECT_EQ(shown->create_time, comment->create_time);
    EXPECT_EQ(shown->count_useful, 4);
    EXPECT_EQ(shown->toJson(), dictionary);

    // The base's required field still decides.
    auto withoutKey = ShownComment::fromJson(json{{"count_useful", 1}});
    ASSERT_FALSE(withoutKey);
    EXPECT_EQ(withoutKey.error().code, kit::kModelErrorRequiredField);

    // Its list: the base's fields first, then its own; own() is its own alone.
    const auto& fields = ShownComment::fields();
    EXPECT_EQ(fields.names(),
              (std::vector<std::string>{"cmnt_id", "comment", "create_time", "count_useful"}));
    ASSERT_EQ(fields.own().size(), 1u);
    EXPECT_EQ(fields.own()[0].name(), "count_useful");
    // Comment's own() is all three of its fields.
    EXPECT_EQ(Comment::fields().own().size(), 3u);
    // Fields reached through the derived list read and write the derived object's base part.
    ShownComment edited = *shown;
    ASSERT_TRUE(fields.find("comment")->set(edited, "changed"));
    EXPECT_EQ(edited.comment, "changed");
    EXPECT_EQ(fields.find("cmnt_id")->get(edited), 9007199254740993);
}

TEST(ModelMapper, GenericFunctionsMatchTheMembers) {
    const json answer = parsed(R"({"show_id": 5, "comment_list": [{"cmnt_id": 1}]})");
    auto viaFree = kit::fromJson<Show>(answer);
    auto viaMember = Show::fromJson(answer);
    ASSERT_TRUE(viaFree && viaMember);
    EXPECT_EQ(kit::toJson(*viaFree), viaMember->toJson());
    // Every key in this answer is a filled field, so toJson gives back the answer itself.
    EXPECT_EQ(kit::toJson(*viaFree), answer);
}

TEST(ModelMapper, ValuesWithoutAJsonFormAreLeftOut) {
    // The guard resets the date conversion when the test ends, so later tests start from the kit's
    // default.
    DateConversionGuard guard;
    Show show;
    show.show_id = 1;
    show.lat = std::numeric_limits<double>::quiet_NaN();
    // 1e15 seconds is about 31.7 million years after 1970.
    show.create_time = kit::Date::fromTimeIntervalSince1970(1e15);  // past year 9999
    EXPECT_EQ(show.toJson(), (json{{"show_id", 1}}));
    show.lat = std::numeric_limits<double>::infinity();
    // Infinity is left out like NaN, since JSON has no form for either.
    EXPECT_EQ(show.toJson(), (json{{"show_id", 1}}));
}

}  // namespace
