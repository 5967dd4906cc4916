#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppShellTest.h"
#include "kit/base/Paths.h"
#include "kit/ui/ProgressHUD.h"
#include "storage/IWDBService.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

namespace fs = std::filesystem;

class DamagedDatabaseLaunchTest : public AppShellTest {
protected:
    fs::path workingCopy() const { return kit::Paths::documents() / "jorvista.sqlite"; }
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        for (const auto& hud : kit::ProgressHUD::hudsIn(*window()))
            texts.push_back(hud->labelText().value_or(""));
        return texts;
    }
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(kit::Paths::documents())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("jorvista.sqlite.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                found.push_back(e.path());
        }
        return found;
    }
};

TEST_F(DamagedDatabaseLaunchTest, ALaunchOverADamagedFileSaysOnceThatLocalDataWasReset) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 3); }},
        {"truncated to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"not a database",
         [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "GIF89a not a database"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A stored user from an earlier launch, then the file damaged between launches.
        IWUser user;
        user.id = 7;
        user.status = 1;
        user.gender = 1;
        ASSERT_TRUE(IWDBService::sharedInstance().saveUser(user));
        IWDBService::sharedInstance().close();
        c.damage(workingCopy());

        ASSERT_TRUE(launch());
        EXPECT_EQ(toasts(), std::vector<std::string>{AppDelegate::kLocalDataResetText});
        EXPECT_EQ(keptAside().size(), 1u);
        // The fresh database works: what the app stores now stays.
        EXPECT_FALSE(IWDBService::sharedInstance().getUser());
        EXPECT_TRUE(IWDBService::sharedInstance().saveUser(user));
        EXPECT_TRUE(IWDBService::sharedInstance().getUser());
        // Said once: the toast goes after its time and nothing says it again.
        advance(5s);
        EXPECT_TRUE(toasts().empty());
        EXPECT_FALSE(IWDBService::sharedInstance().takeMovedAside());
    }
}

TEST_F(DamagedDatabaseLaunchTest, ALaunchOverAWholeFileSaysNothing) {
    IWUser user;
    user.id = 7;
    user.status = 1;
    user.gender = 1;
    ASSERT_TRUE(IWDBService::sharedInstance().saveUser(user));
    IWDBService::sharedInstance().close();
    ASSERT_TRUE(launch());
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(keptAside().empty());
    EXPECT_TRUE(IWDBService::sharedInstance().getUser());
}

}  // namespace
}  // namespace jvtest
