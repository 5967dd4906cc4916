#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kit {

// Whether the device can reach the network. While monitoring, a worker thread looks at the
// host's network interfaces every "net.reachabilityInterval" seconds (default 5): any interface
// that is up, running and not loopback counts as reachable. Changes are delivered on the main
// run loop, once per change. Tests inject statuses instead; an injected status replaces what
// the system says until the next process reset.
class Reachability {
public:
    enum class Status {
        Unknown = -1,
        NotReachable = 0,
        ReachableViaWWAN = 1,
        ReachableViaWiFi = 2
    };
    using Handler = std::function<void(Status)>;

    static Reachability& shared();
    ~Reachability();

    void setStatusChangeHandler(Handler handler);  // main thread
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;

    // As last delivered on the main loop.
    Status status() const;
    bool isReachable() const;

    // Tests: behaves as if the system reported status (any thread; delivered on the main loop).
    void injectStatus(Status status);

    void reset();  // tests: stops monitoring, forgets the handler, the status and any injection

private:
    Reachability() = default;
    void monitor();
    void report(Status status, bool injected);
    static Status probeSystem();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool monitoring_ = false;
    bool stopRequested_ = false;
    bool injected_ = false;
    unsigned generation_ = 0;
    Status status_ = Status::Unknown;        // delivered
    Status lastReported_ = Status::Unknown;  // posted, maybe not yet delivered
    Handler handler_;
};

}  // namespace kit
