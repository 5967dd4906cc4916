/*
 * Tracks whether any network interface is usable. A worker thread probes the interfaces, and
 * report() drops repeats and posts each change to the main run loop, where the status is stored
 * and the handler called. A generation counter bumped by reset() voids tasks posted earlier, and
 * injected statuses silence the probe.
 */
#include "kit/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <chrono>

#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

Reachability& Reachability::shared() {
    static Reachability* made = [] {
        auto* r = new Reachability();
        registerProcessReset([r] { r->reset(); });
        // The monitor reads the settings between looks: it must be gone before they are.
        registerProcessExit([r] { r->stopMonitoring(); });
        return r;
    }();
    return *made;
}

Reachability::~Reachability() {
    stopMonitoring();
}

void Reachability::setStatusChangeHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

Reachability::Status Reachability::probeSystem() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Status::NotReachable;
    Status found = Status::NotReachable;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = a->ifa_flags;
        // The first up, running, non-loopback IPv4 or IPv6 interface counts as WiFi; this probe
        // never answers WWAN.
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            found = Status::ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

void Reachability::startMonitoring() {
    std::lock_guard lock(mutex_);
    if (monitoring_) return;
    monitoring_ = true;
    stopRequested_ = false;
    worker_ = std::thread([this] { monitor(); });
}

void Reachability::stopMonitoring() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        if (!monitoring_) return;
        monitoring_ = false;
        stopRequested_ = true;
        // The thread is moved out and joined after the lock is released, because the worker waits
        // on this same mutex.
        worker = std::move(worker_);
    }
    wake_.notify_all();
    if (worker.joinable()) worker.join();
}

bool Reachability::isMonitoring() const {
    std::lock_guard lock(mutex_);
    return monitoring_;
}

void Reachability::monitor() {
    for (;;) {
        Status probed = probeSystem();
        report(probed, false);
        double interval = Settings::shared().getNumber("net.reachabilityInterval", 5);
        // A zero, negative or NaN setting falls back to 5 seconds.
        if (!(interval > 0)) interval = 5;
        std::unique_lock lock(mutex_);
        // The wait ends early when stopMonitoring sets the flag and notifies, so a stop need not
        // wait out the interval.
        wake_.wait_for(lock, std::chrono::duration<double>(interval),
                       [this] { return stopRequested_; });
        if (stopRequested_) return;
    }
}

void Reachability::report(Status status, bool injected) {
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        if (injected) injected_ = true;
        if (injected_ && !injected) return;  // the system is not listened to while a test speaks
        // Repeats are checked against the last posted status, not the delivered one, so two quick
        // reports of one change post only once.
        if (status == lastReported_) return;
        lastReported_ = status;
        generation = generation_;
    }
    RunLoop::main().post([this, status, generation] {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // A task posted before reset() finds a newer generation and does nothing.
            if (generation != generation_) return;
            status_ = status;
            handler = handler_;
        }
        // The handler is copied under the lock and called outside it, so it may call back into
        // this object.
        if (handler) handler(status);
    });
}

void Reachability::injectStatus(Status status) {
    report(status, true);
}

Reachability::Status Reachability::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

bool Reachability::isReachable() const {
    Status s = status();
    return s == Status::ReachableViaWWAN || s == Status::ReachableViaWiFi;
}

void Reachability::reset() {
    // Monitoring is stopped before the lock is taken, because stopMonitoring locks the same mutex
    // and joins the worker.
    stopMonitoring();
    std::lock_guard lock(mutex_);
    ++generation_;
    injected_ = false;
    status_ = Status::Unknown;
    lastReported_ = Status::Unknown;
    handler_ = nullptr;
}

}  // namespace kit
