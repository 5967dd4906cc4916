#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "kit/runtime/Clock.h"
#include "kit/runtime/RunLoop.h"

namespace kit::testing {

// Every app-level test starts from a clean process: a manual clock (2026-06-15 06:00 UTC,
// 14:00 in the device zone), the device time zone pinned to kTestTimeZone, a fresh temporary app
// home, an empty main run loop, no settings set in code nor taken from the environment of the
// shell that runs the tests, and every process-wide service reset. Time moves only when the test
// calls advance().
class AppTest : public ::testing::Test {
protected:
    static constexpr const char* kTestTimeZone = "Asia/Shanghai";  // UTC+8, no daylight saving

    void SetUp() override;
    void TearDown() override;

    ManualClock& clock() { return *clock_; }
    RunLoop& loop() { return RunLoop::main(); }
    const std::filesystem::path& home() const { return home_; }

    // Starts over inside one test, as between two tests: the fixture's own TearDown(), then its
    // SetUp(). For a table of cases that each need a fresh process.
    void restart() {
        TearDown();
        SetUp();
    }

    void advance(Duration by) { loop().advance(by); }
    void runUntilIdle() { loop().runUntilIdle(); }
    // For work on real threads (HTTP, disk queues): turns the main loop until done() or timeout.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return loop().runUntil(done, timeout);
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::filesystem::path home_;
};

// How many threads of this process run under a name, as the kernel keeps it (a dispatch
// queue's label cut to 15 bytes): how a test sees that a service's thread has been joined.
size_t threadsNamed(const std::string& name);

// A fresh empty folder under the system temp folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kit::testing
