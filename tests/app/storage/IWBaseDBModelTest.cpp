/*
 * Checks how row models get their table names, columns, keys and reflected properties. The two
 * Track24 types show that a model built on another lists the base's columns first but takes its
 * key and auto-increment markers only from its own declarations. The reflection helpers split the
 * same way: getPropertyList and getPropertyAttributes see a type's own declarations only, while
 * checkPropertyName also counts its bases.
 */
#include "storage/IWBaseDBModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"

// Row model types as another area might declare them.
struct IWDBTrack24Point : kit::Model<IWDBTrack24Point, IWBaseDBModel> {
    // clang-format off
    KIT_FIELDS(
        (name, std::string, kit::OptionalColumn),
        (seq, int64_t, kit::AutoIncrement),
        (point_id, int64_t, kit::PrimaryKey | kit::Required))
    // clang-format on
};

// Inherits its columns: markers are only looked up among a type's own declarations.
struct IWDBTrack24PointCopy : kit::Model<IWDBTrack24PointCopy, IWDBTrack24Point> {
    // The only own column of the copy; name, seq and point_id come from the base.
    KIT_FIELDS((note, std::string, kit::OptionalColumn))
};

namespace {

TEST(IWBaseDBModel, TableNamesFollowTheTypeName) {
    EXPECT_EQ(IWBaseDBModel::getTableName<IWDBUcUser>(), "uc_user");
    EXPECT_EQ(IWBaseDBModel::getTableName<IWDBUcAccessToken>(), "uc_access_token");
    EXPECT_EQ(IWBaseDBModel::getTableName<IWDBJvVideos>(), "jv_videos");
    EXPECT_EQ(IWBaseDBModel::getTableName<IWDBCmntUseful>(), "cmnt_useful");
    EXPECT_EQ(IWBaseDBModel::getTableName<IWDBTrack24Point>(), "track_24_point");

    struct Case {
        const char* className;
        const char* table;
    };
    // The IWDB prefix is removed wherever it appears, even twice or after other letters; every
    // capital starts a new word, so HTTP becomes h_t_t_p; a run of digits is one word, so 2024
    // stays whole; empty input gives empty output.
    const Case cases[] = {
        {"IWDBTrack24Point", "track_24_point"},
        {"IWDBTrack2024", "track_2024"},
        {"IWDBA1B22C", "a_1_b_22_c"},
        {"IWDBPlain", "plain"},
        {"IWDBHTTPCache", "h_t_t_p_cache"},
        {"MyIWDBNote", "my_note"},
        {"IWDBIWDBTwice", "twice"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(IWBaseDBModel::tableNameForClassName(c.className), c.table);
    }
    EXPECT_EQ(IWBaseDBModel::camelCaseToUnderscoreCase("ucAccessToken"), "uc_access_token");
    // A leading digit still gets an underscore in front, so the result begins with "_".
    EXPECT_EQ(IWBaseDBModel::camelCaseToUnderscoreCase("9lives"), "_9lives");
}

// Each declaration gives the column, in declaration order, with its markers; a row model built on
// another lists the other's columns first.
TEST(IWBaseDBModel, DeclaredColumnsKeepTheirOrderAndMarkers) {
    struct Column {
        std::string name;
        kit::FieldFlags flags;
        bool operator==(const Column&) const = default;
    };
    // Reduces any field list, whole or own(), to name and flag pairs that can be compared.
    auto columnsOf = [](const auto& fields) {
        std::vector<Column> out;
        for (const auto& f : fields)
            out.push_back({f.name(), f.flags()});
        return out;
    };
    using kit::AutoIncrement, kit::OptionalColumn, kit::PrimaryKey, kit::Required;
    EXPECT_EQ(columnsOf(IWDBJvVideos::fields()),
              (std::vector<Column>{{"video_id", PrimaryKey | AutoIncrement | Required},
                                   {"video_name", Required},
                                   {"create_time", Required},
                                   {"lat", OptionalColumn},
                                   {"lng", OptionalColumn},
                                   {"qn_bucket", OptionalColumn},
                                   {"qn_key", OptionalColumn}}));
    EXPECT_EQ(columnsOf(IWDBCmntUseful::fields()),
              (std::vector<Column>{{"cmnt_id", PrimaryKey | Required}}));
    // Base columns come first in their declared order, and the own note column follows.
    EXPECT_EQ(columnsOf(IWDBTrack24PointCopy::fields()),
              (std::vector<Column>{{"name", OptionalColumn},
                                   {"seq", AutoIncrement},
                                   {"point_id", PrimaryKey | Required},
                                   {"note", OptionalColumn}}));
    // own() leaves out the base's columns.
    EXPECT_EQ(columnsOf(IWDBTrack24PointCopy::fields().own()),
              (std::vector<Column>{{"note", OptionalColumn}}));
    // A row's own members are what the declaration names.
    IWDBUcUser user;
    user.id = 7;
    user.nick_name = "七";
    // The JSON keys are the declared member names.
    EXPECT_EQ(user.toJson(), (nlohmann::json{{"id", 7}, {"nick_name", "七"}}));
}

TEST(IWBaseDBModel, KeyAndAutoIncrementComeFromTheTypesOwnMarkers) {
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBUcUser>(), "id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBUcAccessToken>(), "access_token");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBJvVideos>(), "video_id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBCmntUseful>(), "cmnt_id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBTrack24Point>(), "point_id");
    // The copy declares no key marker itself, so it has none, though its base does.
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBTrack24PointCopy>(), std::nullopt);

    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBJvVideos>(), "video_id");
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBTrack24Point>(), "seq");
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBUcUser>(), std::nullopt);
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBCmntUseful>(), std::nullopt);
    // For the same reason the copy has no auto-increment column, though the base's seq has one.
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBTrack24PointCopy>(), std::nullopt);
}

TEST(ModelReflection, PropertiesAreTheTypesOwnDeclarations) {
    EXPECT_EQ(getPropertyList<IWDBJvVideos>(),
              (std::vector<std::string>{"video_id", "video_name", "create_time", "lat", "lng",
                                        "qn_bucket", "qn_key"}));
    // Only the copy's own note is listed; a type that is not a model gives an empty list.
    EXPECT_EQ(getPropertyList<IWDBTrack24PointCopy>(), std::vector<std::string>{"note"});
    EXPECT_TRUE(getPropertyList<std::string>().empty());

    struct Case {
        const char* property;
        std::optional<std::string> attributes;
    };
    // The attribute text is the column type followed by each marker in angle brackets; an
    // undeclared name gives nullopt.
    const Case cases[] = {
        {"video_id", "Integer<DBPrimaryKey><DBAutoIncrement>"},
        {"video_name", "Text"},
        {"create_time", "Date"},
        {"lat", "Floating<Optional>"},
        {"qn_key", "Text<Optional>"},
        {"nope", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(getPropertyAttributes<IWDBJvVideos>(c.property), c.attributes);
    }
    // point_id belongs to the base, so the copy reports no attributes for it.
    EXPECT_EQ(getPropertyAttributes<IWDBTrack24PointCopy>("point_id"), std::nullopt);

    // Unlike the two helpers above, this check also finds names declared in a base.
    EXPECT_TRUE(checkPropertyName<IWDBTrack24PointCopy>("point_id")) << "bases count here";
    EXPECT_TRUE(checkPropertyName<IWDBTrack24PointCopy>("note"));
    EXPECT_FALSE(checkPropertyName<IWDBTrack24PointCopy>("point"));
    EXPECT_FALSE(checkPropertyName<int>("anything"));
    // The name comes back without a namespace or other decoration.
    EXPECT_EQ(className<IWDBUcAccessToken>(), "IWDBUcAccessToken");
}

}  // namespace
