/*
 * Keeps the most recently finished request in one process-wide slot behind one mutex: record
 * overwrites it, get copies it out, and reset empties it.
 */
#include "kit/net/LastRequest.h"

#include "kit/base/ProcessReset.h"

namespace kit {

namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::optional<LastRequest>& slot() {
    static std::optional<LastRequest> last;
    // On first use the slot registers its own clearing with the process reset, and it does so only
    // once.
    static const bool registered = [] {
        registerProcessReset([] { LastRequest::reset(); });
        return true;
    }();
    (void)registered;
    return last;
}

}  // namespace

void LastRequest::record(std::string method, const std::string& url, long statusCode,
                         const std::optional<Error>& error) {
    LastRequest last{std::move(method), url.substr(0, url.find_first_of("?#")), statusCode, error};
    std::lock_guard guard(lock());
    slot() = std::move(last);
}

std::optional<LastRequest> LastRequest::get() {
    std::lock_guard guard(lock());
    return slot();
}

void LastRequest::reset() {
    std::lock_guard guard(lock());
    slot().reset();
}

std::string LastRequest::text() const {
    std::string out = method + " " + address + ": ";
    if (error) {
        out += error->domain + " " + std::to_string(error->code);
        if (!error->description.empty()) out += " \"" + error->description + "\"";
        return out;
    }
    return out + "HTTP " + std::to_string(statusCode);
}

}  // namespace kit
