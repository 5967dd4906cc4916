#include "kit/base/SecureStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::SecureStore;
using kit::testing::TempDir;

mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

TEST(SecureStore, TextsRoundTripAndNeverShowInClear) {
    TempDir dir;
    SecureStore store(dir.path() / "keys" / "k");
    const std::string cases[] = {"",
                                 "a",
                                 "2YjNmMTAxZDc2OTNhZjM4NWM0",
                                 "不支持的值类型！",
                                 std::string(1000, 'x'),
                                 std::string("nul\0inside", 10)};
    for (const auto& plain : cases) {
        SCOPED_TRACE(plain.substr(0, 20));
        auto sealed = store.encrypt(plain, "ctx");
        ASSERT_TRUE(sealed.has_value());
        if (plain.size() > 3) {
            EXPECT_EQ(sealed->find(plain), std::string::npos);
        }
        for (char ch : *sealed)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "printable text";
        EXPECT_NE(*store.encrypt(plain, "ctx"), *sealed) << "a fresh nonce each time";
        EXPECT_EQ(store.decrypt(*sealed, "ctx"), plain);
    }
}

TEST(SecureStore, ValuesThatDoNotDecryptAreAbsent) {
    TempDir dir;
    SecureStore store(dir.path() / "k");
    SecureStore otherInstall(dir.path() / "other");
    const std::string sealed = *store.encrypt("secret-token", "uc_access_token.access_token");
    std::string flipped = sealed;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        SecureStore* by;
        std::string value;
        std::string context;
    };
    const Case cases[] = {
        {"one character changed", &store, flipped, "uc_access_token.access_token"},
        {"cut short", &store, sealed.substr(0, sealed.size() - 4), "uc_access_token.access_token"},
        {"plain text from an older build", &store, "secret-token", "uc_access_token.access_token"},
        {"empty", &store, "", "uc_access_token.access_token"},
        {"not base64", &store, "v1:!!!!", "uc_access_token.access_token"},
        {"sealed for another column", &store, sealed, "uc_access_token.refresh_token"},
        {"another install's key", &otherInstall, sealed, "uc_access_token.access_token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.by->decrypt(c.value, c.context), std::nullopt);
    }
    EXPECT_EQ(store.decrypt(sealed, "uc_access_token.access_token"), "secret-token");
}

TEST(SecureStore, KeyFileIsOwnerOnlyAndLastsAcrossRuns) {
    TempDir dir;
    const auto keyFile = dir.path() / "Library" / "SecureStore" / "install.key";
    std::string sealed;
    {
        SecureStore first(keyFile);
        sealed = *first.encrypt("kept");
    }
    EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_EQ(modeOf(keyFile.parent_path()), 0700u);

    SecureStore nextRun(keyFile);
    EXPECT_EQ(nextRun.decrypt(sealed), "kept");

    // A damaged key file is replaced; what it sealed reads as absent, new values work.
    std::ofstream(keyFile, std::ios::trunc) << "short";
    SecureStore damaged(keyFile);
    EXPECT_EQ(damaged.decrypt(sealed), std::nullopt);
    auto fresh = damaged.encrypt("new");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);
    EXPECT_EQ(SecureStore(keyFile).decrypt(*fresh), "new");
}

TEST(SecureStore, UnwritableKeyFolderGivesNoSealedText) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    SecureStore store(dir.path() / "file" / "k");  // a folder that cannot exist
    EXPECT_EQ(store.encrypt("secret"), std::nullopt);
}

class SharedSecureStore : public kit::testing::AppTest {};

TEST_F(SharedSecureStore, KeyLivesInTheAppHomeOutsideDocumentsAndCaches) {
    auto sealed = SecureStore::shared().encrypt("t");
    ASSERT_TRUE(sealed.has_value());
    const auto keyFile = SecureStore::defaultKeyFile();
    EXPECT_TRUE(std::filesystem::exists(keyFile));
    EXPECT_EQ(keyFile.string().rfind(home().string(), 0), 0u);
    for (const auto& outside : {kit::Paths::documents(), kit::Paths::caches()}) {
        EXPECT_NE(keyFile.string().rfind(outside.string(), 0), 0u) << outside;
    }
    EXPECT_EQ(SecureStore::shared().decrypt(*sealed), "t");
}

}  // namespace
