#pragma once
#include <mutex>

namespace kit {

// The status-bar spinner that says the network is in use: a count of requests in flight. The
// HTTP clients count their own requests; other code may count work of its own the same way.
// Headless, it is only the state a test or the renderer reads.
class NetworkActivityIndicator {
public:
    static NetworkActivityIndicator& shared();

    void setEnabled(bool enabled);
    bool isEnabled() const;

    void incrementActivityCount();  // any thread
    void decrementActivityCount();  // any thread; never goes below zero
    int activityCount() const;
    bool isVisible() const;  // enabled and at least one request in flight

    void reset();  // tests: disabled, nothing counted

private:
    NetworkActivityIndicator();
    mutable std::mutex mutex_;
    bool enabled_ = false;
    int count_ = 0;
};

}  // namespace kit
