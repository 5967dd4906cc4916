#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "storage/IWDB.h"
#include "storage/IWDBJvVideos.h"
#include "tests/support/ForeignDatabases.h"

namespace jvtest {

// The working copy of the app's database in a fresh home, and what lies beside it.
class IWDBOpeningTest : public kit::testing::AppTest {
protected:
    static std::filesystem::path workingCopy() {
        return kit::Paths::documents() / "jorvista.sqlite";
    }
    static std::filesystem::path besideIt(const char* suffix) {
        return workingCopy().string() + suffix;
    }
    static std::filesystem::path elsewhere(const char* name) { return kit::Paths::tmp() / name; }

    // A copy of the shipped database at path, changed by script.
    static void bundleCopy(const std::filesystem::path& path, const std::string& script) {
        std::filesystem::copy_file(kit::Paths::bundle() / "jorvista.sqlite", path);
        kit::Database db(path);
        ASSERT_TRUE(db.openExisting());
        ASSERT_TRUE(db.executeStatements(script));
    }

    static IWDBJvVideos clip(const std::string& name, double seconds) {
        IWDBJvVideos v;
        v.video_name = name;
        v.create_time = kit::Date::fromTimeIntervalSince1970(seconds);
        return v;
    }
    static std::vector<std::string> clipNames(IWDB& db) {
        std::vector<std::string> names;
        for (const auto& v : db.getAll<IWDBJvVideos>())
            names.push_back(v.video_name.value_or(""));
        return names;
    }
    static int64_t pragma(IWDB& db, const char* name) {
        auto rs = db.database().executeQuery(std::string("PRAGMA ") + name);
        return rs.next() ? rs.int64ForColumnIndex(0) : -1;
    }
    // Every name in Documents but the working copy and its own logs.
    static std::vector<std::string> besideNames() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(kit::Paths::documents())) {
            const std::string name = e.path().filename().string();
            if (name != "jorvista.sqlite" && name != "jorvista.sqlite-wal" &&
                name != "jorvista.sqlite-shm")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The working copy and its log as they are while the app still has them open: what a
    // crash of the app would leave. putBack() lays them at the working copy's path again once
    // the app has let go of it.
    static void takeAsLeft(const std::string& name) {
        std::filesystem::copy_file(workingCopy(), elsewhere(name.c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(besideIt("-wal"), elsewhere((name + "-wal").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void putBack(const std::string& name) {
        std::filesystem::copy_file(elsewhere(name.c_str()), workingCopy(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(elsewhere((name + "-wal").c_str()), besideIt("-wal"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(besideIt("-shm"));
    }
    // The user's working copy, with clips a.mp4 and b.mp4, closed in order.
    static void usersCopy() {
        IWDB db("jorvista", "sqlite");
        ASSERT_NE(db.insertModelWithAutoId(clip("a.mp4", 1700000000)), IWDB::kFailedId);
        ASSERT_NE(db.insertModelWithAutoId(clip("b.mp4", 1700000001)), IWDB::kFailedId);
    }
};

}  // namespace jvtest
