#include "storage/IWBaseDBModel.h"

#include <gtest/gtest.h>

#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"

// Row model types as another area might declare them.
struct IWDBTrack24Point : kit::Model<IWDBTrack24Point, IWBaseDBModel> {
    std::optional<std::string> name;
    std::optional<int64_t> seq;
    std::optional<int64_t> point_id;
    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("name", &Self::name, kit::OptionalColumn),
            field("seq", &Self::seq, kit::AutoIncrement),
            field("point_id", &Self::point_id, kit::PrimaryKey | kit::Required),
        };
        return list;
    }
};

// Inherits its columns: markers are only looked up among a type's own declarations.
struct IWDBTrack24PointCopy : kit::Model<IWDBTrack24PointCopy, IWDBTrack24Point> {
    std::optional<std::string> note;
    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(IWDBTrack24Point::fields(),
                                               {field("note", &Self::note, kit::OptionalColumn)});
        return list;
    }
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
    EXPECT_EQ(IWBaseDBModel::camelCaseToUnderscoreCase("9lives"), "_9lives");
}

TEST(IWBaseDBModel, KeyAndAutoIncrementComeFromTheTypesOwnMarkers) {
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBUcUser>(), "id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBUcAccessToken>(), "access_token");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBJvVideos>(), "video_id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBCmntUseful>(), "cmnt_id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBTrack24Point>(), "point_id");
    EXPECT_EQ(IWBaseDBModel::getPrimaryKeyName<IWDBTrack24PointCopy>(), std::nullopt);

    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBJvVideos>(), "video_id");
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBTrack24Point>(), "seq");
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBUcUser>(), std::nullopt);
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBCmntUseful>(), std::nullopt);
    EXPECT_EQ(IWBaseDBModel::getAutoIncrement<IWDBTrack24PointCopy>(), std::nullopt);
}

TEST(ModelReflection, PropertiesAreTheTypesOwnDeclarations) {
    EXPECT_EQ(getPropertyList<IWDBJvVideos>(),
              (std::vector<std::string>{"video_id", "video_name", "create_time", "lat", "lng",
                                        "qn_bucket", "qn_key"}));
    EXPECT_EQ(getPropertyList<IWDBTrack24PointCopy>(), std::vector<std::string>{"note"});
    EXPECT_TRUE(getPropertyList<std::string>().empty());

    struct Case {
        const char* property;
        std::optional<std::string> attributes;
    };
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
    EXPECT_EQ(getPropertyAttributes<IWDBTrack24PointCopy>("point_id"), std::nullopt);

    EXPECT_TRUE(checkPropertyName<IWDBTrack24PointCopy>("point_id")) << "bases count here";
    EXPECT_TRUE(checkPropertyName<IWDBTrack24PointCopy>("note"));
    EXPECT_FALSE(checkPropertyName<IWDBTrack24PointCopy>("point"));
    EXPECT_FALSE(checkPropertyName<int>("anything"));
    EXPECT_EQ(className<IWDBUcAccessToken>(), "IWDBUcAccessToken");
}

}  // namespace
