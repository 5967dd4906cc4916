#include "kit/net/StreamingConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

#include "kit/net/HttpCall.h"
#include "kit/net/NetError.h"

namespace kit {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// The transfer's own state, shared between its thread and the main loop; the connection may go
// while the thread still winds down.
struct Transfer {
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::weak_ptr<StreamingConnection> owner;
    StreamingConnection::Response response;
    bool responseSent = false;
    std::string pendingStatusLine;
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

std::mutex& threadsMutex() {
    static std::mutex m;
    return m;
}

// Transfer threads are joined once they are done (when the next one starts) and at the end of
// the process, so none outlives the libraries it uses.
struct Joiner {
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Entry> threads;
    ~Joiner() {
        std::lock_guard lock(threadsMutex());
        for (auto& e : threads)
            if (e.thread.joinable()) e.thread.join();
    }
    void add(std::function<void()> work) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(threadsMutex());
        for (auto it = threads.begin(); it != threads.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
        threads.push_back({std::thread([work = std::move(work), done] {
                               work();
                               done->store(true);
                           }),
                           done});
    }
};

}  // namespace

std::optional<std::string> StreamingConnection::Response::header(const std::string& name) const {
    auto it = headers.find(lower(name));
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
    idleTimer_ = RunLoop::main().postDelayed(request_.timeoutSeconds, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->ended_) return;
        self->idleTimer_ = 0;
        self->cancelled_->store(true);
        self->deliver(
            [](Delegate& d, StreamingConnection& c) {
                d.connectionDidFailWithError(c, NetError::make(NetError::TimedOut, "请求超时"));
            },
            true);
    });
}

void StreamingConnection::deliver(std::function<void(Delegate&, StreamingConnection&)> call,
                                  bool ends) {
    if (ended_) return;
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
    auto resolved = HttpCall::resolve("", request_.url);
    if (auto* error = std::get_if<Error>(&resolved)) {
        RunLoop::main().post([weak = weak_from_this(), e = *error] {
            if (auto self = weak.lock())
                self->deliver([e](Delegate& d,
                                  StreamingConnection& c) { d.connectionDidFailWithError(c, e); },
                              true);
        });
        return;
    }
    std::string url = std::get<std::string>(resolved);
    armIdleTimer();
    auto transfer = std::make_shared<Transfer>();
    transfer->cancelled = cancelled_;
    transfer->owner = weak_from_this();
    auto headers = request_.headers;
    auto worker = [transfer, url, headers] {
        CURL* easy = curl_easy_init();
        CURLM* multi = curl_multi_init();
        curl_slist* list = nullptr;
        for (const auto& [name, value] : headers)
            list = curl_slist_append(list, (name + ": " + value).c_str());
        HttpCall::configureTransport(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        using HeaderFn = size_t (*)(char*, size_t, size_t, void*);
        HeaderFn onHeader = [](char* data, size_t size, size_t count, void* p) -> size_t {
            auto* t = static_cast<Transfer*>(p);
            std::string line(data, size * count);
            if (line.rfind("HTTP/", 0) == 0) {
                // A new answer (after a redirect or an interim status) starts over.
                t->response = {};
                t->pendingStatusLine = trim(line);
            } else if (auto colon = line.find(':'); colon != std::string::npos) {
                t->response.headers[lower(trim(line.substr(0, colon)))] =
                    trim(line.substr(colon + 1));
            }
            return size * count;
        };
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        struct BodyContext {
            Transfer* transfer;
            CURL* easy;
            std::shared_ptr<Transfer> shared;
        } context{transfer.get(), easy, transfer};
        using BodyFn = size_t (*)(char*, size_t, size_t, void*);
        BodyFn onBody = [](char* data, size_t size, size_t count, void* p) -> size_t {
            auto* c = static_cast<BodyContext*>(p);
            auto* t = c->transfer;
            if (t->cancelled->load()) return 0;
            if (!t->responseSent) {
                t->responseSent = true;
                long status = 0;
                curl_easy_getinfo(c->easy, CURLINFO_RESPONSE_CODE, &status);
                curl_off_t length = -1;
                curl_easy_getinfo(c->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                t->response.statusCode = status;
                t->response.expectedContentLength = length;
                RunLoop::main().post([owner = t->owner, response = t->response] {
                    if (auto self = owner.lock())
                        self->deliver(
                            [response](Delegate& d, StreamingConnection& conn) {
                                d.connectionDidReceiveResponse(conn, response);
                            },
                            false);
                });
            }
            bool post = false;
            {
                std::unique_lock lock(t->mutex);
                while (t->pending.size() >= kMaxPendingBytes && !t->cancelled->load())
                    t->drained.wait_for(lock, std::chrono::milliseconds(50));
                t->pending.append(data, size * count);
                if (!t->flushPosted) post = t->flushPosted = true;
            }
            if (post) RunLoop::main().post([t = c->shared] { flushPending(t); });
            return size * count;
        };
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &context);
        curl_multi_add_handle(multi, easy);
        int running = 1;
        while (running && !transfer->cancelled->load()) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
        CURLcode result = CURLE_OK;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) result = msg->data.result;
        bool cancelled = transfer->cancelled->load();
        if (!cancelled) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (result == CURLE_OK && !transfer->responseSent) {
                // An answer without a body still has its response.
                transfer->response.statusCode = status;
                transfer->response.expectedContentLength = 0;
                RunLoop::main().post([owner = transfer->owner, response = transfer->response] {
                    if (auto self = owner.lock())
                        self->deliver(
                            [response](Delegate& d, StreamingConnection& conn) {
                                d.connectionDidReceiveResponse(conn, response);
                            },
                            false);
                });
            }
            std::optional<Error> error;
            if (result != CURLE_OK) error = HttpCall::errorFor(result);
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
                    self->deliver(
                        [](Delegate& d, StreamingConnection& conn) {
                            d.connectionDidFinishLoading(conn);
                        },
                        true);
            });
        }
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(list);
    };
    static Joiner joiner;
    joiner.add(std::move(worker));
}

}  // namespace kit
