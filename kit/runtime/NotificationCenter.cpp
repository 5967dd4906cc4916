/*
 * Keeps observer blocks matched by name and sender, and calls them for posted notifications. post
 * copies the matching entries under the lock, then calls each block outside it. It records the
 * calling thread in the entry, so removal can wait for calls in progress on other threads. An
 * ObserverToken holds only a weak reference to the state: a token outliving its centre removes
 * nothing, and it removes its registration when destroyed or reassigned.
 */
#include "kit/runtime/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/base/ProcessReset.h"

namespace kit {

namespace {
// Shared so that a post's copied list keeps an entry alive after it has left entries.
struct Entry {
    uint64_t id;
    std::string name;
    const void* sender;
    NotificationCenter::Block block;
    bool removed = false;
    std::vector<std::thread::id> runningOn;  // threads inside the block right now
};
}  // namespace

struct NotificationCenterState {
    mutable std::mutex mutex;
    std::condition_variable callFinished;
    std::vector<std::shared_ptr<Entry>> entries;  // registration order
    uint64_t nextId = 1;

    void remove(uint64_t id) {
        NotificationCenter::Block dropped;  // destroyed after the lock: captures may call back
        std::unique_lock lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const auto& e) { return e->id == id; });
        if (it == entries.end()) return;
        std::shared_ptr<Entry> entry = *it;
        entry->removed = true;
        entries.erase(it);
        // A block may remove itself; only calls on other threads are waited for.
        const auto self = std::this_thread::get_id();
        // Only the caller's own calls may remain. While runningOn holds another thread, this waits
        // until that call's CallEnd erases it and notifies.
        callFinished.wait(lock, [&] {
            return std::all_of(entry->runningOn.begin(), entry->runningOn.end(),
                               [&](auto t) { return t == self; });
        });
        // When the caller is inside the block, the block stays in place, since destroying it would
        // destroy the running call. Otherwise dropped takes it and, being declared before the
        // lock, destroys it after unlocking.
        if (entry->runningOn.empty()) dropped = std::move(entry->block);
    }
};

ObserverToken::ObserverToken(std::weak_ptr<NotificationCenterState> center, uint64_t id)
    : center_(std::move(center)), id_(id) {}

ObserverToken::~ObserverToken() {
    remove();
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(std::move(other.center_)), id_(other.id_) {
    // Zero marks a token with nothing to remove; ids start at 1, so no registration has it.
    other.id_ = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        remove();
        center_ = std::move(other.center_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void ObserverToken::remove() {
    if (id_ == 0) return;
    if (auto center = center_.lock()) center->remove(id_);
    center_.reset();
    id_ = 0;
}

bool ObserverToken::isActive() const {
    auto center = center_.lock();
    if (!center || id_ == 0) return false;
    std::lock_guard lock(center->mutex);
    return std::any_of(center->entries.begin(), center->entries.end(),
                       [&](const auto& e) { return e->id == id_; });
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    // Runs once, on the first call, so a process reset clears this centre's observers.
    static const bool resetRegistered = [] {
        registerProcessReset([] { center.removeAllObservers(); });
        return true;
    }();
    (void)resetRegistered;
    return center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<NotificationCenterState>()) {}

NotificationCenter::~NotificationCenter() {
    removeAllObservers();
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender, Block block) {
    std::lock_guard lock(state_->mutex);
    const uint64_t id = state_->nextId++;
    state_->entries.push_back(
        std::make_shared<Entry>(Entry{id, std::move(name), sender, std::move(block), false, {}}));
    return ObserverToken(state_, id);
}

void NotificationCenter::removeObserver(ObserverToken& token) {
    if (token.center_.lock() != state_) return;  // registered elsewhere, or already removed
    token.remove();
}

void NotificationCenter::removeAllObservers() {
    std::vector<Block> dropped;
    std::lock_guard lock(state_->mutex);
    for (auto& e : state_->entries) {
        e->removed = true;
        // Unlike remove, this does not wait for blocks in progress. A running block is left in its
        // entry, which that post still holds.
        if (e->runningOn.empty()) dropped.push_back(std::move(e->block));
    }
    state_->entries.clear();
}

void NotificationCenter::post(const std::string& name, const void* sender,
                              nlohmann::json userInfo) {
    post(Notification{name, sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& e : state_->entries) {
            // An empty name matches every notification, and a null sender matches every sender.
            if (!e->name.empty() && e->name != notification.name) continue;
            if (e->sender != nullptr && e->sender != notification.sender) continue;
            targets.push_back(e);
        }
    }
    const auto self = std::this_thread::get_id();
    for (const auto& e : targets) {
        {
            std::lock_guard lock(state_->mutex);
            // An earlier block in this same post may have removed this observer after the copy was
            // taken.
            if (e->removed) continue;
            e->runningOn.push_back(self);
        }
        // Erases this thread's mark and wakes any waiting remove(), even when the block throws.
        struct CallEnd {
            NotificationCenterState& state;
            Entry& entry;
            std::thread::id thread;
            ~CallEnd() {
                {
                    std::lock_guard lock(state.mutex);
                    // Only one occurrence goes: a block that posts again on the same thread adds
                    // the same id a second time.
                    entry.runningOn.erase(
                        std::find(entry.runningOn.begin(), entry.runningOn.end(), thread));
                }
                state.callFinished.notify_all();
            }
        } callEnd{*state_, *e, self};
        e->block(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    // Counts exact names only: an observer of every name, registered with an empty name, is not
    // counted for a nonempty one.
    return std::count_if(state_->entries.begin(), state_->entries.end(),
                         [&](const auto& e) { return e->name == name; });
}

}  // namespace kit
