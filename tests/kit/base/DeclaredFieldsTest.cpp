/*
 * Tests kit::Model's field declarations, where KIT_FIELDS gives each member with its JSON key,
 * kind and flags, and the resulting list drives fromJson and toJson. A model built on another
 * model lists the base's fields first, and a template base adds fields through inheritedFields. A
 * missing required field fails a top-level read but only skips that element inside a model list.
 * Undeclared keys are ignored on read and never written back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/base/Model.h"

namespace {

using nlohmann::json;

// stop_id is required, which is what makes a stop without it drop out of a list below.
struct Stop : kit::Model<Stop> {
    // clang-format off
    KIT_FIELDS(
        (stop_id, int64_t, kit::Required),
        (title, std::string)
    )
    // clang-format on
};

// Every kind, a key that differs from the member's name, and flags with and without a key.
struct Trip : kit::Model<Trip> {
    // clang-format off
    KIT_FIELDS(
        (tripId, int64_t, "trip_id", kit::Required | kit::PrimaryKey),
        (createTime, kit::Date, "create_time"),
        (cover, kit::Address),
        (length, double),
        (note, std::string),
        (tags, kit::JsonArray),
        (info, kit::JsonObject, kit::JsonFromText),
        (stops, std::vector<Stop>)
    )
    // clang-format on

    int visits = 0;  // screen state beside the declaration, never mapped
};

// A model built on another: the base's fields first, then its own.
struct LongTrip : kit::Model<LongTrip, Trip> {
    // clang-format off
    KIT_FIELDS(
        (days, int64_t)
    )
    // clang-format on
};

// A template base that gives every model on it a member of its own, as list answers do.
template <class T>
struct Paged : kit::Model<T> {
    // page is a plain member of the base, not declared through KIT_FIELDS, so the base supplies
    // its mapping itself.
    std::optional<int64_t> page;
    // This list comes before the derived model's own fields, as TripPage's names page then total
    // show.
    static kit::FieldList<T> inheritedFields() {
        // &Paged::page points to a member of Paged<T>; C++ converts that implicitly to a pointer
        // to member of the derived T, which FieldList<T> needs.
        std::optional<int64_t> T::*member = &Paged::page;
        return kit::FieldList<T>({kit::field("page", member)});
    }
};
struct TripPage : Paged<TripPage> {
    // clang-format off
    KIT_FIELDS(
        (total, int64_t)
    )
    // clang-format on
};

TEST(DeclaredFields, OneDeclarationGivesTheMembersAndTheirMapping) {
    struct Case {
        const char* model;
        std::vector<std::string> names;
        std::vector<std::string> own;
        std::vector<std::string> wantNames;
        std::vector<std::string> wantOwn;
    };
    // own() lists only the fields declared on the type itself, while names() also includes
    // inherited ones, in order.
    auto ownNames = [](const auto& list) {
        std::vector<std::string> names;
        for (const auto& f : list.own())
            names.push_back(f.name());
        return names;
    };
    const std::vector<std::string> tripNames = {"trip_id", "create_time", "cover", "length",
                                                "note",    "tags",        "info",  "stops"};
    std::vector<std::string> longTripNames = tripNames;
    longTripNames.push_back("days");
    const Case cases[] = {
        {"Stop",
         Stop::fields().names(),
         ownNames(Stop::fields()),
         {"stop_id", "title"},
         {"stop_id", "title"}},
        {"Trip", Trip::fields().names(), ownNames(Trip::fields()), tripNames, tripNames},
        {"LongTrip",
         LongTrip::fields().names(),
         ownNames(LongTrip::fields()),
         longTripNames,
         {"days"}},
        {"TripPage",
         TripPage::fields().names(),
         ownNames(TripPage::fields()),
         {"page", "total"},
         {"total"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(c.names, c.wantNames);
        EXPECT_EQ(c.own, c.wantOwn);
    }

    // The PrimaryKey flag makes trip_id the primary key. info shows that flags given without a key
    // keep the member name as the key and carry exactly the flags written.
    const auto& trip = Trip::fields();
    ASSERT_NE(trip.primaryKey(), nullptr);
    EXPECT_EQ(trip.primaryKey()->name(), "trip_id");
    EXPECT_TRUE(trip.find("trip_id")->isRequired());
    EXPECT_FALSE(trip.find("create_time")->isRequired());
    EXPECT_EQ(trip.find("create_time")->kind(), kit::FieldKind::Date);
    EXPECT_EQ(trip.find("stops")->kind(), kit::FieldKind::ModelList);
    EXPECT_EQ(trip.find("info")->flags(), kit::JsonFromText);
}

TEST(DeclaredFields, DeclaredModelsMapBothWays) {
    const json answer = json::parse(R"({
        "trip_id": 7, "create_time": "2026-03-01 08:30:00", "cover": "https://m.example/c.jpg",
        "length": 12.5, "note": "西湖", "tags": ["湖", "桥"], "info": "{\"w\": 3}",
        "stops": [{"stop_id": 1, "title": "断桥"}, {"title": "no id, not a stop"}],
        "days": 3, "unknown": true})");
    // LongTrip reads both Trip's keys and its own days in one pass.
    auto trip = LongTrip::fromJson(answer);
    ASSERT_TRUE(trip) << trip.error();
    EXPECT_EQ(trip->tripId, 7);
    EXPECT_TRUE(trip->createTime.has_value());
    EXPECT_EQ(trip->cover->text(), "https://m.example/c.jpg");
    EXPECT_EQ(trip->length, 12.5);
    EXPECT_EQ(trip->note, "西湖");
    EXPECT_EQ(trip->tags->size(), 2u);
    EXPECT_EQ(trip->info->at("w"), 3);   // text holding JSON, as the flag allows
    ASSERT_EQ(trip->stops->size(), 1u);  // the stop without its required id is skipped
    EXPECT_EQ((*trip->stops)[0].title, "断桥");
    EXPECT_EQ(trip->days, 3);

    // Writing back uses the declared keys and gives the date in the text shape it was read in.
    // info goes out as a JSON object, not as the text it came in as.
    json back = trip->toJson();
    EXPECT_EQ(back["trip_id"], 7);
    EXPECT_EQ(back["create_time"], "2026-03-01 08:30:00");
    EXPECT_EQ(back["info"], json({{"w", 3}}));
    EXPECT_EQ(back["days"], 3);
    EXPECT_FALSE(back.contains("unknown"));
    EXPECT_FALSE(back.contains("tripId")) << "the key, not the member's name";

    // A missing required field at the top level fails the whole read with
    // kModelErrorRequiredField.
    auto missing = Trip::fromJson(json{{"note", "no id"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, kit::kModelErrorRequiredField);

    // The inherited page reads and writes next to total, and toJson gives exactly those two keys.
    auto page = TripPage::fromJson(json{{"page", 2}, {"total", 40}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page, 2);
    EXPECT_EQ(page->total, 40);
    EXPECT_EQ(page->toJson(), json({{"page", 2}, {"total", 40}}));
}

}  // namespace
