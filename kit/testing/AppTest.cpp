#include "kit/testing/AppTest.h"

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "kit/base/Calendar.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"

namespace kit::testing {
namespace fs = std::filesystem;

namespace {
fs::path makeTempFolder(const std::string& prefix) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() /
                     (prefix + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
}
}  // namespace

TempDir::TempDir() : path_(makeTempFolder("jv-tmp-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void AppTest::SetUp() {
    clock_ = std::make_shared<ManualClock>();
    setClock(clock_);
    RunLoop::main().reset();
    home_ = makeTempFolder("jv-home-");
    Paths::setHome(home_);
    Settings::shared().clear();
    // A shell pointed at a running peer (its JORVISTA_ lines pasted) would point every test there.
    Settings::shared().setEnvironment(std::map<std::string, std::string>{});
    resetProcessState();
    // Not UTC, so a test that mixes up UTC and local days fails here rather than on a phone.
    if (!setDeviceTimeZone(kTestTimeZone)) ADD_FAILURE() << "no time zone " << kTestTimeZone;
}

size_t threadsNamed(const std::string& name) {
    const std::string kept = name.substr(0, 15);
    size_t count = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == kept) ++count;
    }
    return count;
}

void AppTest::TearDown() {
    resetProcessState();
    RunLoop::main().reset();
    Settings::shared().clear();
    Settings::shared().setEnvironment(std::nullopt);
    std::error_code ec;
    fs::remove_all(home_, ec);
    setClock(nullptr);
    setDeviceTimeZone("");
}

}  // namespace kit::testing
