#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace kit {

// A named event. The sender is only an identity to filter on (never dereferenced); user info is
// a JSON object, or null when there is none.
struct Notification {
    std::string name;
    const void* sender = nullptr;
    nlohmann::json userInfo;
};

struct NotificationCenterState;

// The registration of one observer. It is removed when the token is removed or destroyed, so an
// object that keeps its tokens as members stops observing when it goes. Once removal returns,
// the observer's block is not called again (see NotificationCenter::removeObserver).
class [[nodiscard]] ObserverToken {
public:
    ObserverToken() = default;  // observes nothing
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    void remove();
    bool isActive() const;  // still registered with a living centre

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<NotificationCenterState> center, uint64_t id);

    std::weak_ptr<NotificationCenterState> center_;
    uint64_t id_ = 0;
};

// Delivers notifications to observers synchronously, on the thread that posts, in the order the
// observers were added.
//
// A post works on the observers registered when it starts: one added during the post first hears
// the next post; one removed during the post (by an earlier observer, or on another thread) is
// skipped if it has not been called yet. Removal from another thread waits until a call already
// running on that observer returns, so a block may safely capture a raw `this` that its token
// outlives; do not remove an observer while holding a lock its block needs.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    // The process-wide centre; tests start each case with no observers on it.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name hears every notification; a null sender hears every sender.
    ObserverToken addObserver(std::string name, const void* sender, Block block);
    void removeObserver(ObserverToken& token);
    void removeAllObservers();

    void post(const std::string& name, const void* sender = nullptr,
              nlohmann::json userInfo = nullptr);
    void post(const Notification& notification);

    size_t observerCount() const;
    size_t observerCount(const std::string& name) const;

private:
    std::shared_ptr<NotificationCenterState> state_;
};

}  // namespace kit
