// Launch to the first page of the feed against the demo server on loopback, side by side with
// the least the same answer can cost: one libcurl POST of the same form and a JSON parse.
//
// The app's side runs from the application's launch (the start-up of didFinishLaunching, the
// first scene, the overlay) until the feed holds its first ten rows, as a new process over the
// same home with no token stored, so the client-credentials token is fetched (and stored) every
// time too. The raw side posts with a
// token obtained beforehand and a fresh connection each time. Both run in the same process,
// interleaved, and the medians are compared.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/net/Reachability.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"
#include "shows/IWIndexViewController.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr const char* kListPath = "api/jorv/index/get_jorv_show_recommend_list";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// As a new process starting over the same home. Without a stored token the launch has to fetch
// one, as on a first start or after the stored one was dropped.
void freshProcess(const fs::path& home, const jvpeer::Peer& peer, bool keepToken) {
    kit::Application::shared().setDelegate(nullptr);
    kit::RunLoop::main().reset();
    kit::Paths::setHome(home);
    kit::resetProcessState();
    IWEmbeddedPeer::pointHostsAt(peer);
    IWUC::sharedInstance().setConfig(IWUCConfig::fromSettings());
    if (!keepToken) IWUC::sharedInstance().logout();
    kit::RunLoop::main().reset();
    kit::resetProcessState();
    kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
    IWRegisterAppScenes();
    IWEmbeddedPeer::pointHostsAt(peer);
}

// Milliseconds from launch to ten rows, or a negative value when they never came.
double launchToFirstPage(std::string* token) {
    auto delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    const auto start = Clock::now();
    app.launch();
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(
        delegate->window()->rootViewController());
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController());
    const bool done = kit::RunLoop::main().runUntil([&] { return feed->dataAry().size() >= 10; },
                                                    std::chrono::seconds(20));
    const double ms = msSince(start);
    if (token) {
        auto t = IWUC::sharedInstance().accessToken();
        if (t && t->accessToken) *token = *t->accessToken;
    }
    return done ? ms : -1;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Milliseconds for one POST of the feed's request and the parse of its answer; negative when
// the answer is not ten rows.
double rawPost(const std::string& url, const std::string& token) {
    const auto start = Clock::now();
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string form = "page=0&page_size=10&access_token=" + token;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return -1;
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    const double ms = msSince(start);
    if (!answer.is_object() || !answer.contains("list") || answer["list"].size() != 10) return -1;
    return ms;
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const fs::path root =
        fs::temp_directory_path() / ("jv-bench-launch-" + std::to_string(::getpid()));
    fs::create_directories(root);
    kit::Paths::setHome(root / "setup");
    auto peer = IWEmbeddedPeer::start(root / "demo-media");
    const std::string url = peer->baseUrl() + kListPath;

    // One launch outside the count, to warm the code and learn a token for the raw side.
    std::string token;
    freshProcess(root / "home", *peer, false);
    if (launchToFirstPage(&token) < 0 || token.empty()) {
        std::cerr << "launch_feed: the feed never held ten rows\n";
        return 1;
    }
    rawPost(url, token);

    std::vector<double> app, stored, raw;
    for (int i = 0; i < kRounds; ++i) {
        freshProcess(root / "home", *peer, false);
        const double a = launchToFirstPage(nullptr);
        freshProcess(root / "home", *peer, true);
        const double s = launchToFirstPage(nullptr);
        const double r = rawPost(url, token);
        if (a < 0 || s < 0 || r < 0) {
            std::cerr << "launch_feed: round " << i << " did not complete\n";
            return 1;
        }
        app.push_back(a);
        stored.push_back(s);
        raw.push_back(r);
    }
    kit::Application::shared().setDelegate(nullptr);
    kit::RunLoop::main().reset();
    peer->stop();
    std::error_code ec;
    fs::remove_all(root, ec);

    const double a = median(app), s = median(stored), r = median(raw);
    std::printf("Launch to the feed's first 10 rows vs one raw POST + parse (median of %d, ms)\n",
                kRounds);
    std::printf("%-34s %10.3f  ratio %6.2fx (goal: within 3x)\n", "app, token fetched at launch", a,
                r > 0 ? a / r : 0);
    std::printf("%-34s %10.3f  ratio %6.2fx\n", "app, token already stored", s, r > 0 ? s / r : 0);
    std::printf("%-34s %10.3f\n", "raw libcurl POST + parse", r);
    curl_global_cleanup();
    return 0;
}
