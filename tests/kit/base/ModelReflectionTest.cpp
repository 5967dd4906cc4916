/*
 * Checks the reflected field lists of the test models VideoRow, Show and Comment: each field's
 * kind and markers, lookups by name, the mapped column names, the size, the primary key and
 * auto-increment field, and reading and writing one field as JSON. Lookup by name is exact and
 * case-sensitive, and it gives null for unknown names. The tests also tie toJson and fromJson to
 * the field list: only mapped, non-empty fields appear in the dictionary, and an ignored member
 * can be found by name but is skipped in both directions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/Model.h"
#include "tests/kit/base/MapperTestModels.h"

namespace {

using json = nlohmann::json;
using mappertest::Comment;
using mappertest::Show;
using mappertest::VideoRow;

TEST(ModelReflection, FieldsKnowTheirKindsAndMarkers) {
    // One expected row per VideoRow field; each of the five flags is compared against its own
    // accessor.
    struct Case {
        const char* name;
        kit::FieldKind kind;
        bool required, primaryKey, autoIncrement, optionalColumn, ignored;
    };
    const Case rowCases[] = {
        {"video_id", kit::FieldKind::Integer, true, true, true, false, false},
        {"video_name", kit::FieldKind::Text, true, false, false, false, false},
        {"create_time", kit::FieldKind::Date, true, false, false, false, false},
        {"lat", kit::FieldKind::Floating, false, false, false, true, false},
        // Marked both ways: the optional marker wins.
        {"qn_key", kit::FieldKind::Text, false, false, false, true, false},
        {"scratch", kit::FieldKind::Text, false, false, false, false, true},
    };
    for (const auto& c : rowCases) {
        SCOPED_TRACE(c.name);
        const auto* f = VideoRow::fields().find(c.name);
        // ASSERT ends this iteration before the missing field would be dereferenced below.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name(), c.name);
        EXPECT_EQ(f->kind(), c.kind);
        EXPECT_EQ(f->isRequired(), c.required);
        EXPECT_EQ(f->isPrimaryKey(), c.primaryKey);
        EXPECT_EQ(f->isAutoIncrement(), c.autoIncrement);
        EXPECT_EQ(f->isOptionalColumn(), c.optionalColumn);
        EXPECT_EQ(f->isIgnored(), c.ignored);
    }

    const std::pair<const char*, kit::FieldKind> showKinds[] = {
        {"avatar_small", kit::FieldKind::Address}, {"comment_list", kit::FieldKind::ModelList},
        {"img_list", kit::FieldKind::PlainList},   {"avinfo", kit::FieldKind::Dictionary},
        {"show_id", kit::FieldKind::Integer},
    };
    for (const auto& [name, kind] : showKinds) {
        SCOPED_TRACE(name);
        ASSERT_NE(Show::fields().find(name), nullptr);
        EXPECT_EQ(Show::fields().find(name)->kind(), kind);
    }
    // Unknown names give null rather than failing.
    EXPECT_EQ(Show::fields().find("nobody"), nullptr);
    // Matching is exact, so a name that differs from show_id only in the case of one letter is not
    // found.
    EXPECT_EQ(Show::fields().find("Show_id"), nullptr);
}

TEST(ModelReflection, ListAnswersTheQuestionsOfADatabaseLayer) {
    const auto& rows = VideoRow::fields();
    // Mapped columns in declaration order; the ignored member is no column.
    EXPECT_EQ(rows.names(),
              (std::vector<std::string>{"video_id", "video_name", "create_time", "lat", "qn_key"}));
    // size counts all six members, the ignored one included, while names lists only the five
    // mapped columns, so the two differ by one.
    EXPECT_EQ(rows.size(), 6u);
    ASSERT_NE(rows.primaryKey(), nullptr);
    EXPECT_EQ(rows.primaryKey()->name(), "video_id");
    ASSERT_NE(rows.autoIncrement(), nullptr);
    EXPECT_EQ(rows.autoIncrement()->name(), "video_id");
    // A model without the marker gives null, so callers must check before dereferencing.
    EXPECT_EQ(Show::fields().primaryKey(), nullptr);
    EXPECT_EQ(Comment::fields().autoIncrement(), nullptr);
}

TEST(ModelReflection, GetAndSetOneFieldAsJson) {
    VideoRow row;
    const auto& fields = VideoRow::fields();
    const auto& id = *fields.find("video_id");
    const auto& name = *fields.find("video_name");
    const auto& time = *fields.find("create_time");
    const auto& lat = *fields.find("lat");

    // A fresh row has every field empty, and get reports an empty field as JSON null.
    EXPECT_FALSE(id.has(row));
    EXPECT_TRUE(id.get(row).is_null());

    // A row from SQLite hands integers, reals and texts; dates and numbers may come as text.
    EXPECT_TRUE(id.set(row, 9007199254740993));
    EXPECT_TRUE(name.set(row, "clip 1.mp4"));
    EXPECT_TRUE(time.set(row, "2026-06-15 06:00:00"));
    // A floating field accepts text and parses it, so "30.5" reads back as the number 30.5.
    EXPECT_TRUE(lat.set(row, "30.5"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this equality shows the integer
    // never went through a double.
    EXPECT_EQ(row.video_id, 9007199254740993);
    EXPECT_EQ(row.lat, 30.5);
    EXPECT_EQ(id.get(row), 9007199254740993);
    EXPECT_EQ(name.get(row), "clip 1.mp4");
    EXPECT_EQ(time.get(row), "2026-06-15 06:00:00");
    EXPECT_EQ(lat.get(row), 30.5);

    // The dictionary is what the fields give, so dropping the auto column is one erase.
    json dictionary = row.toJson();
    // The auto-increment field is video_id, so after the erase the dictionary holds the other
    // three mapped fields.
    dictionary.erase(fields.autoIncrement()->name());
    EXPECT_EQ(dictionary, (json{{"video_name", "clip 1.mp4"},
                                {"create_time", "2026-06-15 06:00:00"},
                                {"lat", 30.5}}));

    // Null, or a value that does not convert, empties the field.
    EXPECT_FALSE(lat.set(row, nullptr));
    EXPECT_FALSE(row.lat);
    // A failed set returns false and also clears the field, so the earlier value does not survive.
    EXPECT_FALSE(id.set(row, "not a number"));
    EXPECT_FALSE(row.video_id);
    name.clear(row);
    EXPECT_FALSE(row.video_name);
    // With three fields now empty, only create_time is left in toJson: empty fields are omitted,
    // not written as null.
    EXPECT_EQ(row.toJson(), (json{{"create_time", "2026-06-15 06:00:00"}}));

    // An ignored member is reachable by name but never mapped.
    row.scratch = "screen state";
    // find still returns the ignored member, so get works on it, even though toJson and fromJson
    // skip it.
    EXPECT_EQ(fields.find("scratch")->get(row), "screen state");
    EXPECT_EQ(row.toJson().count("scratch"), 0u);
    // fromJson skips the incoming scratch key, so the rebuilt row leaves scratch empty.
    auto back = VideoRow::fromJson(json{{"video_id", 1},
                                        {"video_name", "n"},
                                        {"create_time", "2026-06-15 06:00:00"},
                                        {"scratch", "from outside"}});
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->scratch);
}

}  // namespace
