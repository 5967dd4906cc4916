#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "config/IWConfig.h"
#include "demo/IWCommandLine.h"
#include "demo/IWEmbeddedPeer.h"
#include "demo/IWShots.h"
#include "demo/IWTour.h"
#include "kit/base/FileLock.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessExit.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"
#include "storage/IWDBService.h"

namespace {

// What a run answers when another jorvista already works on its home (`jorvista --help`).
constexpr int kHomeInUseExit = 3;

// SIGINT and SIGTERM end every command the orderly way: the app's run loop stops, the tour's
// step in progress gives up. The signals are blocked in every thread (the mask is inherited, so
// this runs before any thread starts) and one thread waits for them, so the stop reaches the
// main loop as ordinary work rather than inside a signal handler.
class InterruptWatch {
public:
    InterruptWatch() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    void start() {
        thread_ = std::thread([this] {
            const timespec poll{0, 200'000'000};
            while (!done_) {
                if (const int signal = sigtimedwait(&signals_, nullptr, &poll); signal > 0) {
                    // Posted as well as stopped directly: an interrupt that comes before the
                    // loop runs must still end it once it does.
                    IWInterruptTour(signal);
                    kit::RunLoop::main().post([] { kit::RunLoop::main().stop(); });
                    return;
                }
            }
        });
    }
    ~InterruptWatch() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    sigset_t signals_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

int runApp(const jvpeer::Peer* embedded) {
    if (embedded)
        std::cout << "jorvista: talking to the embedded demo server at " << embedded->baseUrl();
    else
        std::cout << "jorvista: talking to " << IWConfig::apiRoot();
    std::cout << "; running headless until interrupted (Ctrl-C)" << std::endl;
    auto& app = kit::Application::shared();
    auto delegate = std::make_shared<AppDelegate>();
    app.setDelegate(delegate);
    if (!app.launch()) {
        std::cerr << "jorvista: " << delegate->launchRefusal().value_or("the app did not launch")
                  << "\n";
        app.setDelegate(nullptr);
        kit::RunLoop::main().reset();
        return 1;
    }
    kit::RunLoop::main().run();
    app.terminate();
    app.setDelegate(nullptr);
    kit::RunLoop::main().reset();
    return 0;
}

// Says why the run cannot have its home; the exit code.
int sayHomeRefused(const kit::Error& refused) {
    const std::string home = kit::Paths::home().string();
    if (refused.code == kit::FileLock::HeldElsewhere) {
        std::cerr << "jorvista: the app home " << home << " is in use by another jorvista ("
                  << refused.description << "); this one ends without touching it\n";
        return kHomeInUseExit;
    }
    std::cerr << "jorvista: the app home " << home
              << " cannot be locked for this run: " << refused.description << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = IWParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* wrong = std::get_if<std::string>(&parsed)) {
        std::cerr << "jorvista: " << *wrong << "\n\n" << IWUsage();
        return 2;
    }
    const IWCommand command = std::get<IWCommand>(parsed);
    if (command.kind == IWCommand::Kind::help) {
        std::cout << IWUsage();
        return 0;
    }
    // Before anything is stored: a home that cannot hold the app's files would otherwise fail
    // much later, somewhere that does not point at it.
    if (const auto reason = kit::Paths::unwritableReason()) {
        std::cerr << "jorvista: " << *reason << "\n";
        return 1;
    }
    InterruptWatch watch;
    watch.start();

    IWRegisterAppScenes();
    // Without a server of its own the app talks to the peer, started here on loopback.
    std::unique_ptr<jvpeer::Peer> embedded;
    try {
        embedded = IWEmbeddedPeer::startIfUnconfigured();
    } catch (const std::exception& e) {
        std::cerr << "jorvista: the embedded server did not start: " << e.what() << "\n";
        return 1;
    }
    int result = 0;
    // One app per home: a second run on a home in use ends here, before anything of the home
    // is read or changed (its database is not even opened), and runs no command.
    const auto refused = IWDBService::sharedInstance().homeRefusal();
    if (refused) result = sayHomeRefused(*refused);
    switch (refused ? IWCommand::Kind::help : command.kind) {
        case IWCommand::Kind::tour:
            result = IWRunTour(std::cout, std::cerr, IWTourStepTimeout(), command.png);
            break;
        case IWCommand::Kind::shot:
            result = IWRunShot(command.screen, *command.png, std::cerr, IWTourStepTimeout());
            if (result == 0) std::cout << command.png->string() << "\n";
            break;
        case IWCommand::Kind::app:
            result = runApp(embedded.get());
            break;
        case IWCommand::Kind::help:
            break;
    }
    // Every road ends here: the services' threads joined and the database closed while
    // everything they use still exists, then the server they talked to, then the run's home.
    kit::endProcessServices();
    if (embedded) {
        embedded->stop();
        IWEmbeddedPeer::removeRunHome();
    }
    std::cout.flush();
    return result;
}
