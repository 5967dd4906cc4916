// Launch to the first page of the feed against the demo server on loopback, side by side with
// the least the same answers can cost, in libcurl POSTs of the same forms and JSON parses.
//
// The app's side runs from the application's launch (the start-up of didFinishLaunching, the
// first scene, the overlay) until the feed holds its first ten rows, as a new process over the
// same home, in two cases:
// - no token stored: the client-credentials token is fetched (and stored) first. Its floor is
//   two raw POSTs one after the other (the token, then the page with it) and their parses;
// - the token already stored (from the launch before): its floor is one raw POST of the page.
// The raw side opens a fresh connection for each POST, as the app does at launch. Everything
// runs in one process, interleaved, and the medians are compared.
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

#include "Smoke.h"
#include "Stopwatch.h"
#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessExit.h"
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

int kRounds = 31;  // one in a smoke run
constexpr const char* kListPath = "api/jorv/index/get_jorv_show_recommend_list";
constexpr const char* kTokenPath = "uc/oauth2/access_token";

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

// One POST of a form on a fresh connection; the answer parsed, or a discarded value.
nlohmann::json rawPost(const std::string& url, const std::string& form) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(body, nullptr, false);
}

std::string escaped(const std::string& text) {
    char* out = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = out ? out : "";
    curl_free(out);
    return result;
}

bool isFirstPage(const nlohmann::json& answer) {
    return answer.is_object() && answer.contains("list") && answer["list"].size() == 10;
}

// Milliseconds for the feed's request with a known token and the parse of its answer; negative
// when the answer is not ten rows.
double rawPage(const std::string& root, const std::string& token) {
    const auto start = Clock::now();
    const auto answer =
        rawPost(root + kListPath, "page=0&page_size=10&access_token=" + escaped(token));
    const double ms = msSince(start);
    return isFirstPage(answer) ? ms : -1;
}

// Milliseconds for a client-credentials token, then the feed's request with it, each answer
// parsed; negative when either fails.
double rawTokenThenPage(const std::string& root, const IWUCConfig& client) {
    const auto start = Clock::now();
    const auto token =
        rawPost(root + kTokenPath, "client_id=" + escaped(client.clientId()) +
                                       "&client_secret=" + escaped(client.clientSecret()) +
                                       "&grant_type=client_credentials");
    if (!token.is_object() || !token.contains("access_token") || !token["access_token"].is_string())
        return -1;
    const auto answer =
        rawPost(root + kListPath, "page=0&page_size=10&access_token=" +
                                      escaped(token["access_token"].get<std::string>()));
    const double ms = msSince(start);
    return isFirstPage(answer) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (jvbench::takeSmokeFlag(argc, argv)) {
        kRounds = 1;
    }
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const fs::path root =
        fs::temp_directory_path() / ("jv-bench-launch-" + std::to_string(::getpid()));
    fs::create_directories(root);
    kit::Paths::setHome(root / "setup");
    auto peer = IWEmbeddedPeer::start(root / "demo-media");
    // Whatever road main takes out, the services' threads (reachability's monitor, transfers)
    // stop before the process destroys the statics they read, as the app does at its exit.
    struct EndServices {
        ~EndServices() { kit::endProcessServices(); }
    } endServices;
    const std::string apiRoot = peer->baseUrl();
    const auto client = IWUCConfig::fromSettings();

    // One launch outside the count, to warm the code and learn a token for the raw side.
    std::string token;
    freshProcess(root / "home", *peer, false);
    if (launchToFirstPage(&token) < 0 || token.empty()) {
        std::cerr << "launch_feed: the feed never held ten rows\n";
        return 1;
    }
    if (rawPage(apiRoot, token) < 0 || rawTokenThenPage(apiRoot, *client) < 0) {
        std::cerr << "launch_feed: the raw requests failed\n";
        return 1;
    }

    std::vector<double> fetched, stored, rawTwo, rawOne;
    for (int i = 0; i < kRounds; ++i) {
        freshProcess(root / "home", *peer, false);
        const double a = launchToFirstPage(nullptr);
        freshProcess(root / "home", *peer, true);
        const double s = launchToFirstPage(nullptr);
        const double two = rawTokenThenPage(apiRoot, *client);
        const double one = rawPage(apiRoot, token);
        if (a < 0 || s < 0 || two < 0 || one < 0) {
            std::cerr << "launch_feed: round " << i << " did not complete\n";
            return 1;
        }
        fetched.push_back(a);
        stored.push_back(s);
        rawTwo.push_back(two);
        rawOne.push_back(one);
    }
    kit::Application::shared().setDelegate(nullptr);
    kit::RunLoop::main().reset();
    peer->stop();
    std::error_code ec;
    fs::remove_all(root, ec);

    const double a = median(fetched), s = median(stored), two = median(rawTwo),
                 one = median(rawOne);
    std::printf(
        "Launch to the feed's first 10 rows against the raw POSTs + parses it needs "
        "(median of %d, ms)\n",
        kRounds);
    std::printf("%-44s %9.3f\n", "raw: token POST, then page POST", two);
    std::printf("%-44s %9.3f\n", "raw: page POST with a known token", one);
    std::printf("%-44s %9.3f  ratio %5.2fx to token+page (goal: within 2x)\n",
                "app, token fetched at launch", a, two > 0 ? a / two : 0);
    std::printf("%-44s %9.3f  ratio %5.2fx to page (goal: within 2x)\n",
                "app, token already stored", s, one > 0 ? s / one : 0);
    curl_global_cleanup();
    return 0;
}
