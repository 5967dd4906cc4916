/*
 * Checks how response models map server answers. Avinfo is kept only as a JSON object, or as text
 * that parses to one. Scenic_name becomes text, a value of the wrong kind drops only its own
 * field, non-object list elements are skipped, identifiers stay exact 64-bit integers, and dates
 * pass through the app's local conversion. Most cases start from a known good answer with one key
 * replaced, then check both the altered field and the untouched ones, often round-tripping through
 * toDictionary.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "ResponseModelFixture.h"
#include "kit/base/ModelDateConversion.h"
#include "net/IWRespJorvShowDetail.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "net/IWRespTravelsDetail.h"

namespace {

using nlohmann::json;

const json kStreams = json::parse(R"({"streams": [{"width": 640, "height": 480}]})");

// A good detail answer with a show_id past 2^53, a name and a date; the given key is then set or
// overwritten so a test can confirm the other fields survive.
json detailWith(const char* key, json value) {
    json answer = {{"server_status", "200"},
                   {"show_id", 9007199254740993},
                   {"nick_name", "小明"},
                   {"create_time", "2026-06-15 14:00:00"}};
    answer[key] = std::move(value);
    return answer;
}

class ResponseModelEdges : public ResponseModelTest {};

TEST_F(ResponseModelEdges, AvinfoIsKeptOnlyAsAJsonObject) {
    struct Case {
        const char* name;
        json sent;
        std::optional<json> want;
    };
    // Text counts only when it parses to an object, with blanks around it allowed; text holding an
    // array, a number or a string, and any non-object value, leaves avinfo empty.
    const Case cases[] = {
        {"object", kStreams, kStreams},
        {"the same object as text", kStreams.dump(), kStreams},
        {"object text with blanks around", "  " + kStreams.dump() + "\n", kStreams},
        {"empty object", json::object(), json::object()},
        {"text that is not JSON", "{streams: [640x480]", std::nullopt},
        {"truncated text", kStreams.dump().substr(0, 20), std::nullopt},
        {"text holding an array", "[{\"width\": 640}]", std::nullopt},
        {"text holding a number", "42", std::nullopt},
        {"text holding a string", "\"{}\"", std::nullopt},
        {"empty text", "", std::nullopt},
        {"number", 42, std::nullopt},
        {"array", json::array({kStreams}), std::nullopt},
        {"boolean", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = IWRespJorvShowDetail::fromDictionary(detailWith("avinfo", c.sent));
        ASSERT_TRUE(detail);
        if (c.want) {
            ASSERT_TRUE(detail->avinfo);
            // The model holds a JsonObject, so it is turned back into json for comparison.
            EXPECT_EQ(json(*detail->avinfo), *c.want);
        } else {
            EXPECT_FALSE(detail->avinfo);
        }
        // The rest of the answer is untouched whatever avinfo held.
        EXPECT_EQ(detail->show_id, int64_t{9007199254740993});
        EXPECT_EQ(detail->nick_name, "小明");
        EXPECT_EQ(detail->create_time, kit::Date::fromTimeIntervalSince1970(kJune15Local14h));
    }
}

TEST_F(ResponseModelEdges, SettingAvinfoFromTextFollowsTheMappersRule) {
    const json previous = {{"format", {{"duration", "3.0"}}}};
    struct Case {
        const char* name;
        std::string text;
        std::optional<json> want;
    };
    // Starting from a previous value: object text replaces it, empty text keeps it, and any other
    // text clears it.
    const Case cases[] = {
        {"object text replaces", kStreams.dump(), kStreams},
        {"empty text changes nothing", "", previous},
        {"text that is not JSON clears", "<html>502</html>", std::nullopt},
        {"array text clears", "[1, 2]", std::nullopt},
        {"broken UTF-8 clears", "{\"name\": \"\xe9\xbb\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWRespJorvShowDetail detail;
        detail.avinfo = previous.get<kit::JsonObject>();
        detail.setAvinfoWithNSString(c.text);
        if (c.want) {
            ASSERT_TRUE(detail.avinfo);
            EXPECT_EQ(json(*detail.avinfo), *c.want);
        } else {
            EXPECT_FALSE(detail.avinfo);
        }
        // Whatever the mapper makes of the same text as an answer value is what the setter makes.
        if (!c.text.empty()) {
            auto mapped = IWRespJorvShowDetail::fromDictionary(detailWith("avinfo", c.text));
            ASSERT_TRUE(mapped);
            EXPECT_EQ(mapped->avinfo, detail.avinfo);
        }
    }
}

TEST_F(ResponseModelEdges, DetailScenicNameIsTextWhateverTheServerSends) {
    struct Case {
        const char* name;
        json sent;
        std::optional<std::string> want;
    };
    // Integers and decimals become their decimal text, with 2^53 + 1 kept digit for digit; a
    // boolean or an object gives no name.
    const Case cases[] = {
        {"text", "鼓浪屿", "鼓浪屿"},
        {"integer", 1024, "1024"},
        {"large integer", 9007199254740993, "9007199254740993"},
        {"decimal", 12.5, "12.5"},
        {"boolean", false, std::nullopt},
        {"object", json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = IWRespJorvShowDetail::fromDictionary(detailWith("scenic_name", c.sent));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->scenic_name, c.want);
        EXPECT_EQ(detail->show_id, int64_t{9007199254740993});
    }
}

// A value of the wrong kind empties its own field and nothing else.
TEST_F(ResponseModelEdges, WrongKindsLeaveOnlyTheirFieldEmpty) {
    // Every field here is valid, so the model writes this answer back unchanged; that makes good
    // minus one key the expected result.
    const json good = json::parse(R"({
        "server_status": "200", "show_id": 5001, "nick_name": "小明",
        "avatar_small": "https://img.jorvista.cn/a.jpg", "count_view": 3, "lng": 118.5,
        "create_time": "2026-06-15 14:00:00", "avinfo": {"streams": []},
        "child_show_list": [{"show_id": 5002}]})");
    struct Case {
        const char* key;
        json bad;
    };
    // Among these, 18446744073709551615 does not fit a signed 64-bit identifier, and the relative
    // avatar path and the day that does not exist are as wrong as a value of the wrong kind.
    const Case cases[] = {
        {"show_id", "five thousand"},
        {"show_id", 5001.5},
        {"show_id", 18446744073709551615u},
        {"show_id", json::array({5001})},
        {"count_view", json::object()},
        {"nick_name", true},
        {"nick_name", json::array({"小明"})},
        {"avatar_small", "not an address"},
        {"avatar_small", "/avatar/relative.jpg"},
        {"avatar_small", 42},
        {"lng", "东经118度"},
        {"create_time", kJune15Local14h},
        {"create_time", "2026-06-15"},
        {"create_time", "2026-06-15T14:00:00"},
        {"create_time", "2026-02-30 14:00:00"},
        {"avinfo", 5},
        {"child_show_list", json::object({{"show_id", 5002}})},
        {"child_show_list", "[{\"show_id\": 5002}]"},
        {"server_status", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.bad.dump());
        json answer = good;
        answer[c.key] = c.bad;
        auto detail = IWRespJorvShowDetail::fromDictionary(answer);
        ASSERT_TRUE(detail);
        // Expected output is the good answer without the bad key, so a change to any other field
        // fails the comparison.
        json want = good;
        want.erase(c.key);
        EXPECT_EQ(detail->toDictionary(), want);
    }
}

TEST_F(ResponseModelEdges, ListElementsThatAreNotObjectsAreSkipped) {
    // Ten entries, only four of them objects: the number, text, null, nested list, boolean and
    // decimal are skipped, while the empty object and the one with a text show_id are kept as
    // rows.
    const json answer = json::parse(R"({"list": [
        1, "5001", null, [{"show_id": 7}], true, {"show_id": 5001, "scenic_name": "西湖"},
        {}, {"show_id": "oops", "scenic_name": "外滩"}, 2.5, {"show_id": 5003}]})");
    auto feed = IWRespJorvShowRecommendList::fromDictionary(answer);
    ASSERT_TRUE(feed && feed->list);
    ASSERT_EQ(feed->list->size(), 4u);
    EXPECT_EQ((*feed->list)[0].show_id, 5001);
    EXPECT_EQ((*feed->list)[0].scenic_name, "西湖");
    // The empty object becomes a row with no show_id.
    EXPECT_FALSE((*feed->list)[1].show_id);
    EXPECT_FALSE((*feed->list)[2].show_id);
    // "oops" drops only show_id; scenic_name on the same row survives.
    EXPECT_EQ((*feed->list)[2].scenic_name, "外滩");
    EXPECT_EQ((*feed->list)[3].show_id, 5003);

    // An empty list stays a list (no rows); a missing one stays absent.
    auto empty = IWRespJorvShowRecommendList::fromDictionary(json::parse(R"({"list": []})"));
    ASSERT_TRUE(empty && empty->list);
    EXPECT_TRUE(empty->list->empty());
    EXPECT_FALSE(IWRespJorvShowRecommendList::fromDictionary(json::object())->list);
}

TEST_F(ResponseModelEdges, IdentifiersStayExactSixtyFourBitIntegers) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* name;
        const char* answer;
        std::optional<int64_t> want;
    };
    const Case cases[] = {
        {"2^53 + 1", R"({"show_id": 9007199254740993})", int64_t{9007199254740993}},
        {"2^53 + 3 as text", R"({"show_id": "9007199254740995"})", int64_t{9007199254740995}},
        {"largest", R"({"show_id": 9223372036854775807})", kMax},
        {"smallest", R"({"show_id": -9223372036854775808})", kMin},
        {"one past the largest", R"({"show_id": 9223372036854775808})", std::nullopt},
        {"far past as text", R"({"show_id": "99999999999999999999"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = IWRespJorvShowDetail::fromDictionary(json::parse(c.answer));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->show_id, c.want);
        if (!c.want) continue;
        // Written out and read back, the digits survive exactly.
        const std::string text = detail->toDictionary().dump();
        // The exact digits must appear in the written text; a pass through double would round 2^53
        // + 1 to 2^53 and fail here.
        EXPECT_NE(text.find(std::to_string(*c.want)), std::string::npos) << text;
        auto again = IWRespJorvShowDetail::fromDictionary(json::parse(text));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->show_id, c.want);
    }
}

TEST_F(ResponseModelEdges, DatesGoThroughTheAppsLocalConversion) {
    struct Case {
        const char* name;
        json sent;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"date and time", "2026-06-15 14:00:00", kJune15Local14h},
        {"midnight starts the local day", "2026-06-16 00:00:00", kJune15Local14h + 10 * 3600},
        {"leap day", "2024-02-29 23:59:59", 1709222399},
        {"date alone", "2026-06-15", std::nullopt},
        {"ISO separator", "2026-06-15T14:00:00", std::nullopt},
        {"fractional seconds", "2026-06-15 14:00:00.5", std::nullopt},
        {"one-digit month", "2026-6-15 14:00:00", std::nullopt},
        {"seconds since 1970", kJune15Local14h, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = IWRespJorvShowRecommendListDetail::fromDictionary({{"create_time", c.sent}});
        ASSERT_TRUE(row);
        if (!c.want) {
            EXPECT_FALSE(row->create_time);
            // A rejected date leaves nothing behind, so the written dictionary is empty.
            EXPECT_EQ(row->toDictionary(), json::object());
            continue;
        }
        EXPECT_EQ(row->create_time, kit::Date::fromTimeIntervalSince1970(*c.want));
        // An accepted date is written back as the same text it was read from.
        EXPECT_EQ(row->toDictionary(), json({{"create_time", c.sent}}));
    }

    // Writing a date the server never sent (a fraction of a second) gives the local text.
    IWRespJorvShowRecommendListDetail row;
    row.create_time = kit::Date::fromTimeIntervalSince1970(kJune15Local14h + 0.75);
    // The 0.75 s fraction is dropped on writing, giving whole-second local text.
    EXPECT_EQ(row.toDictionary(), json({{"create_time", "2026-06-15 14:00:00"}}));
}

TEST_F(ResponseModelEdges, InstallingTheConversionIsWhatMakesDatesLocal) {
    const json answer = {{"create_time", "2026-06-15 14:00:00"}};
    // With the conversion removed, the same text is read as UTC, 8 hours later than the fixture's
    // UTC+8 reading.
    kit::resetModelDateConversion();
    auto utc = IWRespJorvShowRecommendListDetail::fromDictionary(answer);
    ASSERT_TRUE(utc && utc->create_time);
    EXPECT_EQ(utc->create_time->timeIntervalSince1970(), kJune15Local14h + 8 * 3600);

    IWInstallJsonDateConversion();
    // Installing twice must leave the same single conversion in place, as the next read shows.
    IWInstallJsonDateConversion();
    auto local = IWRespJorvShowRecommendListDetail::fromDictionary(answer);
    ASSERT_TRUE(local && local->create_time);
    EXPECT_EQ(local->create_time->timeIntervalSince1970(), kJune15Local14h);
    // The installed conversion also accepts what only the app's reads: a tab as the separator.
    auto tabbed = IWRespJorvShowRecommendListDetail::fromDictionary(
        {{"create_time", "2026-06-15\t14:00:00"}});
    ASSERT_TRUE(tabbed && tabbed->create_time);
    EXPECT_EQ(tabbed->create_time->timeIntervalSince1970(), kJune15Local14h);
}

}  // namespace
