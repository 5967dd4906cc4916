/*
 * Tests kit::FileLock::acquire inside the AppTest home folder. A holder writes this process id as
 * the first line of the lock file. A second acquire is refused at once with HeldElsewhere and that
 * id in its description, and the file can be taken again once the holder is released. A path whose
 * parent is a plain file gives Unavailable, and the description names the path.
 */
#include "kit/base/FileLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/testing/AppTest.h"

namespace {

namespace fs = std::filesystem;

class FileLockTest : public kit::testing::AppTest {};

TEST_F(FileLockTest, OneHolderAtATimeAndTheRefusedOneIsToldWho) {
    const fs::path file = home() / "Library" / "app.lock";
    auto held = kit::FileLock::acquire(file);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ((*held)->file(), file);
    std::ifstream written(file);
    std::string pid;
    std::getline(written, pid);
    EXPECT_EQ(pid, std::to_string(::getpid()));

    // Another open of the same file, here or in another process, is another holder: refused
    // without waiting, and told who has it.
    auto second = kit::FileLock::acquire(file);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().domain, kit::FileLock::kErrorDomain);
    EXPECT_EQ(second.error().code, kit::FileLock::HeldElsewhere);
    EXPECT_EQ(second.error().description, "held by process " + std::to_string(::getpid()));

    // reset() destroys the held lock object. The next acquire succeeding shows that the lock goes
    // with it.
    held->reset();
    auto after = kit::FileLock::acquire(file);
    EXPECT_TRUE(after) << "let go when its holder goes";
}

TEST_F(FileLockTest, AFileThatCannotBeMadeIsUnavailableAndSaysWhy) {
    // A regular file where the folder should be makes the lock file impossible to create.
    std::ofstream(home() / "a-file") << "not a folder";
    auto refused = kit::FileLock::acquire(home() / "a-file" / "app.lock");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, kit::FileLock::Unavailable);
    EXPECT_NE(refused.error().description.find((home() / "a-file" / "app.lock").string()),
              std::string::npos)
        << refused.error().description;
}

}  // namespace
