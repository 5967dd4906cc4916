/*
 * Tests property-list reading and writing in XML and binary form, atomic file writes, and the
 * kit's own archive format. sample builds one dictionary that holds every value kind. It feeds the
 * round-trip, truncation and file tests. Other tests check that dates beyond the binary date range
 * are clamped and that garbage, truncated or hostile input is refused. They also check that
 * nesting depth and repeated-reference expansion are bounded; nestedBinary and nestedXml build the
 * deep inputs for that last check.
 */
#include "kit/base/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/base/Archive.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::PropertyValue;

// createFraction adds part of a second to CreateDate, so one test can show that the binary form
// keeps fractions while XML drops them.
PropertyValue sample(double createFraction = 0) {
    PropertyValue::Dictionary entry{
        {"ValidDate", kit::Date::fromTimeIntervalSince1970(1781503200)},
        {"CreateDate", kit::Date::fromTimeIntervalSince1970(1781416800 + createFraction)},
    };
    // Covers nested dictionaries, a negative integer, an integer above 2^53, a real, a boolean,
    // bytes that include 255, an empty array inside an array, and a non-ASCII key.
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
    // XML writes dates in UTC with a T separator and a trailing Z, unlike the model's
    // space-separated form.
    EXPECT_NE(xml.find("<date>2026-06-15T06:00:00Z</date>"), std::string::npos) << xml;
    // sample() has whole-second dates, so the XML round trip compares equal.
    EXPECT_EQ(kit::parsePropertyList(xml), v);
    // The XML form keeps whole seconds, like the platform's; the binary form keeps fractions.
    auto precise = sample(0.5);
    EXPECT_EQ(kit::parsePropertyList(kit::propertyListBinary(precise)), precise);
}

// Property-list dates hold whole seconds from 2001 in 32 bits (about 1933 to 2069). A date past
// either end must stay on its side of now: a validity date decades ahead that came back in 1933
// would expire its entry at once.
TEST(PropertyList, DatesBeyondTheFormatsRangeKeepTheirSide) {
    // 978307200 is the distance in seconds from the 1970 epoch to the format's epoch; adding the
    // largest and subtracting the smallest signed 32-bit values gives the two range ends.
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
        // Every case goes through both writers, so both must clamp the same way, infinities
        // included, rather than fail.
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
    // Half of a binary property list loses its trailer and offset table, which sit at the end, so
    // parse must refuse it.
    bin.resize(bin.size() / 2);
    EXPECT_FALSE(kit::parsePropertyList(bin));
}

TEST(PropertyList, AtomicFileWriteReplacesAndLeavesNoTemporaries) {
    // TempDir gives an empty directory, so the file count below sees only what the writes left.
    kit::testing::TempDir dir;
    auto file = dir.path() / "index.plist";
    ASSERT_TRUE(kit::writePropertyListFileAtomically(
        file, PropertyValue(PropertyValue::Dictionary{{"a", 1}})));
    // Writing over an existing file replaces it whole, so the read-back equals the second value
    // alone.
    ASSERT_TRUE(kit::writePropertyListFileAtomically(file, sample()));
    EXPECT_EQ(kit::readPropertyListFile(file), sample());
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // Exactly one entry: the target file, with no temporary left beside it.
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(kit::readPropertyListFile(dir.path() / "missing.plist"));
    // A missing parent directory makes the write fail; no directory is created for it.
    EXPECT_FALSE(kit::writePropertyListFileAtomically(dir.path() / "no" / "dir.plist", sample()));
}

TEST(Archive, RoundTripsAndRefusesEveryTruncation) {
    auto bytes = kit::archiveValue(sample());
    EXPECT_EQ(kit::unarchiveValue(bytes), sample());
    // Every prefix shorter than the full archive is refused, the empty one included, and so is one
    // extra trailing byte.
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
    // Ten thousand repetitions of the same five-byte chunk exceed the nesting the reader accepts.
    kit::Bytes deep{'J', 'V', 'A', '1'};
    for (int i = 0; i < 10000; ++i) {
        deep.insert(deep.end(), {'a', 1, 0, 0, 0});
    }
    deep.push_back('T');
    EXPECT_FALSE(kit::unarchiveValue(deep));
    // Differs from the headers above only in its first byte, and is refused.
    EXPECT_FALSE(kit::unarchiveValue(kit::Bytes{'X', 'V', 'A', '1', 'T'}));
    // A date that is not a number (found by the fuzz target) would never expire.
    EXPECT_FALSE(kit::unarchiveValue(
        kit::Bytes{'J', 'V', 'A', '1', 't', 0xff, 0x00, 0xff, 0xef, 0xef, 0xff, 0xfc, 0xff}));
    // A NaN real, unlike a NaN date, is accepted: archiving one and reading it back succeeds.
    EXPECT_TRUE(kit::unarchiveValue(kit::archiveValue(PropertyValue(std::nan("")))));
}

}  // namespace

namespace {

// A binary property list of nested one-element arrays, innermost "true", each array's element
// being the next object: depth arrays deep. With twice, each array holds its child twice.
kit::Bytes nestedBinary(uint32_t depth, bool twice = false) {
    // Objects are laid out in order: object i is the array at depth i, and it refers to object i +
    // 1 by a four-byte big-endian index; the true value comes last.
    kit::Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(out.size());
        // In the binary format, 0xA1 and 0xA2 mark arrays of one and two elements.
        out.push_back(twice ? 0xA2 : 0xA1);
        for (int r = 0; r < (twice ? 2 : 1); ++r) {
            const uint32_t child = i + 1;
            for (int b = 3; b >= 0; --b)
                out.push_back(static_cast<uint8_t>(child >> (8 * b)));
        }
    }
    offsets.push_back(out.size());
    out.push_back(0x09);  // true
    // The offset table follows the objects, with one four-byte big-endian offset per object in
    // object order.
    const uint64_t table = out.size();
    for (uint64_t o : offsets)
        for (int b = 3; b >= 0; --b)
            out.push_back(static_cast<uint8_t>(o >> (8 * b)));
    kit::Bytes trailer(32, 0);
    trailer[6] = 4;  // offset size
    trailer[7] = 4;  // reference size
    // put writes a 64-bit big-endian value into the trailer: the object count at 8, the top object
    // index at 16 and the offset table position at 24.
    auto put = [&](size_t at, uint64_t v) {
        for (int b = 7; b >= 0; --b)
            trailer[at + 7 - b] = static_cast<uint8_t>(v >> (8 * b));
    };
    put(8, offsets.size());
    put(16, 0);
    put(24, table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

std::string nestedXml(int depth) {
    // Builds depth nested arrays around a single true, all on one line with no whitespace.
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    xml += "<true/>";
    for (int i = 0; i < depth; ++i)
        xml += "</array>";
    return xml + "</plist>";
}

TEST(PropertyList, NestingAndExpansionAreBoundedBeforeLibplistReads) {
    struct Case {
        const char* name;
        kit::Bytes data;
        bool reads;
    };
    auto bytes = [](const std::string& s) { return kit::Bytes(s.begin(), s.end()); };
    // Depth 511 reads and depth 100000 is refused in both forms, so the limit lies between them.
    // The doubling case refers to one child twice per level, so expanding 40 levels would reach
    // 2^40 leaves, while 8 levels give only 256 and read. The unclosed case pads with blanks and
    // appends 600 unclosed dictionary tags after a complete document.
    const Case cases[] = {
        {"XML at the limit", bytes(nestedXml(511)), true},
        {"XML a hundred thousand deep", bytes(nestedXml(100000)), false},
        {"XML opened and never closed",
         bytes(std::string(200000, ' ') + nestedXml(0) +
               [] {
                   std::string s;
                   for (int i = 0; i < 600; ++i)
                       s += "<dict >";
                   return s;
               }()),
         false},
        {"binary at the limit", nestedBinary(511), true},
        {"binary a hundred thousand deep", nestedBinary(100000), false},
        {"binary doubling at every level", nestedBinary(40, true), false},
        {"binary doubling a few levels", nestedBinary(8, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::parsePropertyList(c.data).has_value(), c.reads);
    }
    // What the writer makes of a deep value reads back.
    PropertyValue deep = PropertyValue(true);
    for (int i = 0; i < 300; ++i)
        deep = PropertyValue(PropertyValue::Array{deep});
    EXPECT_EQ(kit::parsePropertyList(kit::propertyListBinary(deep)), deep);
    EXPECT_EQ(kit::parsePropertyList(kit::propertyListXml(deep)), deep);
}

}  // namespace
