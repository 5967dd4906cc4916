#include "kit/base/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/base/Archive.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::PropertyValue;

PropertyValue sample(double createFraction = 0) {
    PropertyValue::Dictionary entry{
        {"ValidDate", kit::Date::fromTimeIntervalSince1970(1781503200)},
        {"CreateDate", kit::Date::fromTimeIntervalSince1970(1781416800 + createFraction)},
    };
    return PropertyValue(PropertyValue::Dictionary{
        {"key with 中文", PropertyValue(entry)},
        {"n", int64_t{-42}},
        {"big", int64_t{9007199254740993}},
        {"r", 2.5},
        {"yes", true},
        {"bytes", kit::Bytes{0, 1, 2, 255}},
        {"list", PropertyValue::Array{1, "two", PropertyValue::Array{}}},
    });
}

TEST(PropertyList, XmlAndBinaryRoundTripEveryKind) {
    auto v = sample();
    std::string xml = propertyListXml(v);
    EXPECT_NE(xml.find("<date>2026-06-15T06:00:00Z</date>"), std::string::npos) << xml;
    EXPECT_EQ(kit::parsePropertyList(xml), v);
    // The XML form keeps whole seconds, like the platform's; the binary form keeps fractions.
    auto precise = sample(0.5);
    EXPECT_EQ(kit::parsePropertyList(kit::propertyListBinary(precise)), precise);
}

// Property-list dates hold whole seconds from 2001 in 32 bits (about 1933 to 2069). A date past
// either end must stay on its side of now: a validity date decades ahead that came back in 1933
// would expire its entry at once.
TEST(PropertyList, DatesBeyondTheFormatsRangeKeepTheirSide) {
    const double latest = 978307200.0 + 2147483647.0;    // 2069-01-19 03:14:07 UTC
    const double earliest = 978307200.0 - 2147483648.0;  // 1932-12-13 20:45:52 UTC
    struct Case {
        const char* name;
        double seconds;
        double want;
    };
    const Case cases[] = {
        {"a century ahead", 4102444800.0 + 86400.0 * 365 * 30, latest},
        {"just past the end", latest + 1, latest},
        {"infinitely far", INFINITY, latest},
        {"long before", -4102444800.0, earliest},
        {"infinitely early", -INFINITY, earliest},
        {"the last representable second", latest, latest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyValue v(
            PropertyValue::Dictionary{{"d", kit::Date::fromTimeIntervalSince1970(c.seconds)}});
        for (const auto& read : {kit::parsePropertyList(kit::propertyListXml(v)),
                                 kit::parsePropertyList(kit::propertyListBinary(v))}) {
            ASSERT_TRUE(read && read->find("d") && read->find("d")->is<kit::Date>());
            EXPECT_EQ(read->find("d")->get<kit::Date>()->timeIntervalSince1970(), c.want);
        }
    }
}

TEST(PropertyList, GarbageIsNotAPropertyList) {
    EXPECT_FALSE(kit::parsePropertyList(std::string("not a plist")));
    EXPECT_FALSE(kit::parsePropertyList(kit::Bytes{}));
    auto bin = kit::propertyListBinary(sample());
    bin.resize(bin.size() / 2);
    EXPECT_FALSE(kit::parsePropertyList(bin));
}

TEST(PropertyList, AtomicFileWriteReplacesAndLeavesNoTemporaries) {
    kit::testing::TempDir dir;
    auto file = dir.path() / "index.plist";
    ASSERT_TRUE(kit::writePropertyListFileAtomically(
        file, PropertyValue(PropertyValue::Dictionary{{"a", 1}})));
    ASSERT_TRUE(kit::writePropertyListFileAtomically(file, sample()));
    EXPECT_EQ(kit::readPropertyListFile(file), sample());
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(kit::readPropertyListFile(dir.path() / "missing.plist"));
    EXPECT_FALSE(kit::writePropertyListFileAtomically(dir.path() / "no" / "dir.plist", sample()));
}

TEST(Archive, RoundTripsAndRefusesEveryTruncation) {
    auto bytes = kit::archiveValue(sample());
    EXPECT_EQ(kit::unarchiveValue(bytes), sample());
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(kit::unarchiveValue(bytes.data(), n)) << n;
    }
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(kit::unarchiveValue(longer));
}

TEST(Archive, HostileLengthsAndNestingAreRefused) {
    // A list claiming four billion elements in a few bytes.
    kit::Bytes huge{'J', 'V', 'A', '1', 'a', 0xff, 0xff, 0xff, 0xff, 'T'};
    EXPECT_FALSE(kit::unarchiveValue(huge));
    kit::Bytes text{'J', 'V', 'A', '1', 's', 0xff, 0xff, 0xff, 0x7f, 'x'};
    EXPECT_FALSE(kit::unarchiveValue(text));
    kit::Bytes deep{'J', 'V', 'A', '1'};
    for (int i = 0; i < 10000; ++i) {
        deep.insert(deep.end(), {'a', 1, 0, 0, 0});
    }
    deep.push_back('T');
    EXPECT_FALSE(kit::unarchiveValue(deep));
    EXPECT_FALSE(kit::unarchiveValue(kit::Bytes{'X', 'V', 'A', '1', 'T'}));
}

}  // namespace
