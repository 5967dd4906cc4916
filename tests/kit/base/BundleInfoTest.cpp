/*
 * Checks that the bundle's info dictionary gives a short version of digits and dots, a build
 * number and the expected identifier. It also checks that a bundle without the dictionary, with a
 * non-string value or with unparsable text gives empty strings or nullopt instead of failing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kit/base/BundleInfo.h"
#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"

namespace {

class BundleInfoTest : public kit::testing::AppTest {};

TEST_F(BundleInfoTest, TheBuiltBundleCarriesNumericVersions) {
    const std::string version = kit::BundleInfo::shortVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_FALSE(kit::BundleInfo::buildNumber().empty());
    EXPECT_EQ(kit::BundleInfo::objectForInfoDictionaryKey("CFBundleIdentifier"),
              "cn.jorvista.jorvista");
}

TEST_F(BundleInfoTest, AMissingOrBrokenDictionaryGivesNothing) {
    const auto original = kit::Paths::bundle();
    kit::testing::TempDir other;
    kit::Paths::setBundle(other.path());
    EXPECT_EQ(kit::BundleInfo::shortVersion(), "");
    // A number where a string is expected counts as absent and is not converted.
    std::ofstream(other.path() / "Info.json") << R"({"CFBundleShortVersionString": 12})";
    EXPECT_EQ(kit::BundleInfo::objectForInfoDictionaryKey("CFBundleShortVersionString"),
              std::nullopt);
    std::ofstream(other.path() / "Info.json") << "not json";
    EXPECT_EQ(kit::BundleInfo::buildNumber(), "");
    // The original bundle path is put back so later tests in the process read the real dictionary.
    kit::Paths::setBundle(original);
}

}  // namespace
