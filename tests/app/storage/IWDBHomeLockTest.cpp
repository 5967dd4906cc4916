#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "kit/base/FileLock.h"
#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "storage/IWDBService.h"

namespace {

namespace fs = std::filesystem;

// Every file under the home with its bytes.
std::map<std::string, std::string> homeFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kit::Paths::home())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), kit::Paths::home()).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class IWDBHomeLockTest : public kit::testing::AppTest {
protected:
    IWDBService& service() { return IWDBService::sharedInstance(); }
    static fs::path lockFile() { return kit::Paths::home() / IWDBService::kHomeLockName; }
    static IWDBJvVideos clip(const std::string& name) {
        IWDBJvVideos row;
        row.video_name = name;
        row.create_time = kit::Date::fromTimeIntervalSince1970(1700000000);
        return row;
    }
};

TEST_F(IWDBHomeLockTest, AHomeAnotherHoldsIsNeitherReadNorWritten) {
    // A home the app has used: a clip in its file, the log folded in at the close.
    ASSERT_NE(service().insertVideo(clip("西湖")), IWDB::kFailedId);
    service().close();
    auto other = kit::FileLock::acquire(lockFile());
    ASSERT_TRUE(other) << other.error();
    const auto before = homeFiles();

    const auto refusal = service().homeRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, kit::FileLock::HeldElsewhere);
    EXPECT_EQ(refusal->description, "held by process " + std::to_string(::getpid()));
    // A launch that asks whether the database can be used is refused too.
    const auto unusable = service().unusable();
    ASSERT_TRUE(unusable);
    EXPECT_NE(unusable->find("held by process"), std::string::npos) << *unusable;
    EXPECT_TRUE(service().getAllVideosByCreateTimeDesc().empty()) << "the file was read";
    EXPECT_EQ(service().insertVideo(clip("断桥")), IWDB::kFailedId);
    EXPECT_FALSE(service().saveUser(IWUser{}));
    EXPECT_EQ(service().takeMovedAside(), std::nullopt);
    service().close();
    EXPECT_EQ(homeFiles(), before) << "the home was touched";

    // Once the other lets go, the next use has the home and finds everything there.
    other->reset();
    EXPECT_EQ(service().homeRefusal(), std::nullopt);
    const auto clips = service().getAllVideosByCreateTimeDesc();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].video_name, "西湖");
}

TEST_F(IWDBHomeLockTest, ALockThatCannotBeTakenLeavesTheDatabaseAloneAndSaysWhy) {
    // Something else where the lock should be: nobody can take it, root included.
    fs::create_directories(lockFile());
    const auto refusal = service().homeRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, kit::FileLock::Unavailable);
    EXPECT_NE(refusal->description.find(lockFile().string()), std::string::npos)
        << refusal->description;
    EXPECT_EQ(service().insertVideo(clip("西湖")), IWDB::kFailedId);
    EXPECT_FALSE(fs::exists(kit::Paths::documents() / "jorvista.sqlite"))
        << "no copy is made where the app cannot be sure it is alone";
}

TEST_F(IWDBHomeLockTest, TheHomeIsHeldWhileTheDatabaseIsOpenAndLetGoWhenItCloses) {
    ASSERT_EQ(service().homeRefusal(), std::nullopt);
    EXPECT_FALSE(kit::FileLock::acquire(lockFile())) << "held while the database is open";
    service().close();
    EXPECT_TRUE(kit::FileLock::acquire(lockFile())) << "let go when it closes";

    // Apps made one after another in one process (a test's cases) each have their home.
    ASSERT_EQ(service().homeRefusal(), std::nullopt);
    const fs::path firstHome = kit::Paths::home();
    restart();
    ASSERT_NE(kit::Paths::home(), firstHome);
    EXPECT_TRUE(kit::FileLock::acquire(firstHome / IWDBService::kHomeLockName))
        << "the reset let go of the last home";
    EXPECT_EQ(service().homeRefusal(), std::nullopt);
    EXPECT_NE(service().insertVideo(clip("雷峰塔")), IWDB::kFailedId);
}

}  // namespace
