#include "kit/net/StreamingConnection.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/base/ProcessExit.h"
#include "kit/net/NetError.h"
#include "kit/net/Transport.h"

namespace kit {

namespace {

std::string lowerName(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The transfer's own state, shared between its thread and the main loop; the connection may go
// while the thread still winds down.
struct Transfer {
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::weak_ptr<StreamingConnection> owner;
    bool responseSent = false;  // transfer thread only
    // Bytes received and not yet handed over. The main loop takes all of them at once, so a
    // busy loop gets fewer, larger pieces; the transfer waits while too many are waiting.
    std::mutex mutex;
    std::condition_variable drained;
    std::string pending;
    bool flushPosted = false;
};

constexpr size_t kMaxPendingBytes = 2 << 20;

void flushPending(const std::shared_ptr<Transfer>& t) {
    std::string bytes;
    {
        std::lock_guard lock(t->mutex);
        bytes.swap(t->pending);
        t->flushPosted = false;
    }
    t->drained.notify_all();
    if (bytes.empty()) return;
    if (auto self = t->owner.lock()) self->deliverData(bytes);
}

// The transfer threads. A finished one is joined when the next one starts. At the process's
// orderly end (kit::endProcessServices) every transfer still running is cancelled and its
// thread joined while the run loop, the settings and libcurl still exist; static destruction
// only joins what a program without that end left behind.
class Joiner {
public:
    static Joiner& shared() {
        static Joiner joiner;
        return joiner;
    }
    ~Joiner() { stopAll(); }

    void add(std::shared_ptr<std::atomic<bool>> cancelled, std::function<void()> work) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(mutex_);
        // Registered on the first transfer after each end rather than once, so the streams stop
        // before whatever was made before them (newest first), however often the process
        // starts over (a test's next case).
        if (!exitRegistered_) {
            exitRegistered_ = true;
            registerProcessExit([this] { stopAll(); });
        }
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        entries_.push_back({std::thread([work = std::move(work), done] {
                                work();
                                done->store(true);
                            }),
                            done, std::move(cancelled)});
    }

    // Cancels every transfer and joins its thread. A transfer notices within one poll of its
    // connection, also while nothing arrives.
    void stopAll() {
        std::vector<Entry> stopping;
        {
            std::lock_guard lock(mutex_);
            stopping.swap(entries_);
            exitRegistered_ = false;
        }
        for (auto& e : stopping)
            e.cancelled->store(true);
        for (auto& e : stopping)
            if (e.thread.joinable()) e.thread.join();
    }

    size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool exitRegistered_ = false;
};

}  // namespace

std::optional<std::string> StreamingConnection::Response::header(const std::string& name) const {
    auto it = headers.find(lowerName(name));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<StreamingConnection> StreamingConnection::create(Request request,
                                                                 std::weak_ptr<Delegate> delegate) {
    return std::shared_ptr<StreamingConnection>(
        new StreamingConnection(std::move(request), std::move(delegate)));
}

StreamingConnection::StreamingConnection(Request request, std::weak_ptr<Delegate> delegate)
    : request_(std::move(request)), delegate_(std::move(delegate)) {}

StreamingConnection::~StreamingConnection() {
    cancelled_->store(true);
    if (idleTimer_) RunLoop::main().cancel(idleTimer_);
}

void StreamingConnection::cancel() {
    cancelled_->store(true);
    ended_ = true;
    if (idleTimer_) RunLoop::main().cancel(idleTimer_);
    idleTimer_ = 0;
}

void StreamingConnection::armIdleTimer() {
    if (idleTimer_) RunLoop::main().cancel(idleTimer_);
    idleTimer_ = RunLoop::main().postDelayed(request_.idleTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->ended_) return;
        self->idleTimer_ = 0;
        self->deliver(
            [](Delegate& d, StreamingConnection& c) {
                d.connectionDidFailWithError(c, NetError::make(NetError::TimedOut, "请求超时"));
            },
            true);
        self->cancelled_->store(true);  // the transfer stops too
    });
}

void StreamingConnection::deliver(std::function<void(Delegate&, StreamingConnection&)> call,
                                  bool ends) {
    // Cancelled (by cancel() or the process's end): nothing more reaches the delegate, not
    // even what the transfer posted before it stopped.
    if (ended_ || cancelled_->load()) return;
    if (ends) {
        ended_ = true;
        if (idleTimer_) RunLoop::main().cancel(idleTimer_);
        idleTimer_ = 0;
    } else {
        armIdleTimer();
    }
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) call(*delegate, *this);
}

void StreamingConnection::deliverData(const std::string& bytes) {
    deliver([&bytes](Delegate& d, StreamingConnection& c) { d.connectionDidReceiveData(c, bytes); },
            false);
}

void StreamingConnection::start() {
    auto resolved = Transport::resolve("", request_.url);
    if (!resolved) {
        RunLoop::main().post([weak = weak_from_this(), e = resolved.error()] {
            if (auto self = weak.lock())
                self->deliver([e](Delegate& d,
                                  StreamingConnection& c) { d.connectionDidFailWithError(c, e); },
                              true);
        });
        return;
    }
    armIdleTimer();
    auto transfer = std::make_shared<Transfer>();
    transfer->cancelled = cancelled_;
    transfer->owner = weak_from_this();
    HttpRequest request;
    request.url = std::move(*resolved);
    request.headers = request_.headers;
    auto worker = [transfer, request = std::move(request)]() mutable {
        auto options = TransferOptions::fromSettings(TransferOptions::Deadline::Connect);
        options.countsAsActivity = false;
        options.cancelled = transfer->cancelled;
        options.onHead = [t = transfer.get()](const HttpResponse& head) {
            Response response;
            response.statusCode = head.status;
            response.expectedContentLength = head.expectedContentLength;
            for (const auto& [name, value] : head.headers)
                response.headers[lowerName(name)] = value;
            t->responseSent = true;
            RunLoop::main().post([owner = t->owner, response = std::move(response)] {
                if (auto self = owner.lock())
                    self->deliver(
                        [response](Delegate& d, StreamingConnection& conn) {
                            d.connectionDidReceiveResponse(conn, response);
                        },
                        false);
            });
            return true;
        };
        options.onBody = [t = transfer.get(), shared = transfer](std::string_view bytes) {
            bool post = false;
            {
                std::unique_lock lock(t->mutex);
                while (t->pending.size() >= kMaxPendingBytes && !t->cancelled->load())
                    t->drained.wait_for(lock, std::chrono::milliseconds(50));
                if (t->cancelled->load()) return false;
                t->pending.append(bytes);
                if (!t->flushPosted) post = t->flushPosted = true;
            }
            if (post) RunLoop::main().post([shared] { flushPending(shared); });
            return true;
        };
        auto outcome = Transport::perform(std::move(request), options);
        // The callbacks hold the transfer's state; they go with the options, here.
        options = {};
        if (transfer->cancelled->load()) return;
        if (outcome && !transfer->responseSent) {
            // An answer without a header block (none was read) still has its response.
            Response response;
            response.statusCode = outcome->status;
            response.expectedContentLength = 0;
            RunLoop::main().post([owner = transfer->owner, response] {
                if (auto self = owner.lock())
                    self->deliver(
                        [response](Delegate& d, StreamingConnection& conn) {
                            d.connectionDidReceiveResponse(conn, response);
                        },
                        false);
            });
        }
        std::optional<Error> error;
        if (!outcome) error = outcome.error();
        RunLoop::main().post([owner = transfer->owner, error, transfer] {
            flushPending(transfer);  // every byte before the end
            auto self = owner.lock();
            if (!self) return;
            if (error)
                self->deliver(
                    [error](Delegate& d, StreamingConnection& conn) {
                        d.connectionDidFailWithError(conn, *error);
                    },
                    true);
            else
                self->deliver([](Delegate& d,
                                 StreamingConnection& conn) { d.connectionDidFinishLoading(conn); },
                              true);
        });
    };
    Joiner::shared().add(cancelled_, std::move(worker));
}

}  // namespace kit

namespace kit {

size_t StreamingConnection::transferThreadCount() {
    return Joiner::shared().count();
}

}  // namespace kit
