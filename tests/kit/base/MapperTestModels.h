/*
 * Declares the models that the mapper tests read and write. Each one derives from kit::Model
 * through its own type and returns one static FieldList. The list names a JSON key for each mapped
 * member, with flags such as Required or JsonFromText that change how a value is read.
 * ShownComment extends Comment's list, and DateConversionGuard resets the kit's date conversion
 * when it leaves scope.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Model.h"
#include "kit/base/ModelDateConversion.h"

// Models shaped like the app's answers and rows, shared by the mapper tests.
namespace mappertest {

struct Comment : kit::Model<Comment> {
    std::optional<int64_t> cmnt_id;
    std::optional<std::string> comment;
    std::optional<kit::Date> create_time;

    // The list is a function-local static, so it is built once on the first call and every later
    // call returns the same object.
    static const kit::FieldList<Self>& fields() {
        // Because cmnt_id is Required, the tests show that an item without a usable cmnt_id is not
        // made and is dropped from a show's comment_list.
        static const kit::FieldList<Self> list{
            field("cmnt_id", &Self::cmnt_id, kit::Required),
            field("comment", &Self::comment),
            field("create_time", &Self::create_time),
        };
        return list;
    }
};

struct Show : kit::Model<Show> {
    std::optional<int64_t> show_id;
    std::optional<double> lat;
    std::optional<std::string> show_intro;
    std::optional<kit::Address> avatar_small;
    std::optional<kit::Date> create_time;
    std::optional<std::vector<Comment>> comment_list;
    std::optional<kit::JsonArray> img_list;
    std::optional<kit::JsonObject> avinfo;
    std::optional<kit::JsonObject> extra;

    // Show has no Required field, so a mismatched value only empties that member. avinfo's
    // JsonFromText flag also lets it take an object sent as JSON text.
    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("show_id", &Self::show_id),
            field("lat", &Self::lat),
            field("show_intro", &Self::show_intro),
            field("avatar_small", &Self::avatar_small),
            field("create_time", &Self::create_time),
            field("comment_list", &Self::comment_list),
            field("img_list", &Self::img_list),
            field("avinfo", &Self::avinfo, kit::JsonFromText),
            field("extra", &Self::extra),
        };
        return list;
    }
};

// A screen's copy of a comment with its own state and one more field.
struct ShownComment : kit::Model<ShownComment, Comment> {
    // This member is not in the field list, so it is never read from or written to JSON and keeps
    // its default.
    bool expanded = false;
    std::optional<int64_t> count_useful;

    static const kit::FieldList<Self>& fields() {
        // Combines the base list with this model's own fields. names() then gives the base's
        // fields first, and own() gives only count_useful.
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {field("count_useful", &Self::count_useful)});
        return list;
    }
};

struct VideoRow : kit::Model<VideoRow> {
    std::optional<int64_t> video_id;
    std::optional<std::string> video_name;
    std::optional<kit::Date> create_time;
    std::optional<double> lat;
    std::optional<std::string> qn_key;
    std::optional<std::string> scratch;

    static const kit::FieldList<Self>& fields() {
        // In the tests a row without qn_key is still made, so OptionalColumn lets a Required field
        // be absent. lat is only OptionalColumn.
        static const kit::FieldList<Self> list{
            field("video_id", &Self::video_id,
                  kit::PrimaryKey | kit::AutoIncrement | kit::Required),
            field("video_name", &Self::video_name, kit::Required),
            field("create_time", &Self::create_time, kit::Required),
            field("lat", &Self::lat, kit::OptionalColumn),
            field("qn_key", &Self::qn_key, kit::OptionalColumn | kit::Required),
            field("scratch", &Self::scratch, kit::Ignored),
        };
        return list;
    }
};

// Restores the kit's date conversion after tests that replace it.
class DateConversionGuard {
public:
    DateConversionGuard() = default;
    // The destructor runs on any exit from the scope, so the reset also happens when a test stops
    // early.
    ~DateConversionGuard() { kit::resetModelDateConversion(); }
    DateConversionGuard(const DateConversionGuard&) = delete;
    DateConversionGuard& operator=(const DateConversionGuard&) = delete;
};

}  // namespace mappertest
