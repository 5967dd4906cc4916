#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/HttpResponse.h"

namespace kit {

struct TransferProgress {
    uint64_t sent = 0;
    uint64_t toSend = 0;  // 0 while unknown
    uint64_t received = 0;
    uint64_t toReceive = 0;  // 0 while unknown
};

// How one transfer runs. The safety rules are not options: only http and https, redirects only
// to https (at most 5), certificates and host names always verified, no proxy for loopback.
//
// The callbacks run on the transfer's thread. Any of them stops the transfer by answering false;
// it then fails with NetError::Cancelled, as it does when cancelled is set.
struct TransferOptions {
    // Which of the settings' time limits apply (fromSettings).
    enum class Deadline {
        Whole,    // the transfer as a whole: "net.requestTimeout" (blocking requests)
        Stall,    // no progress for "net.stallTimeout" (requests that run in the background)
        Connect,  // only the connection: streams that may stay open for as long as they play
    };

    std::chrono::milliseconds connectTimeout{10000};
    std::optional<std::chrono::milliseconds> totalTimeout;
    std::optional<std::chrono::seconds> stallTimeout;  // whole seconds: libcurl's own resolution
    // A PEM file of the certificate authorities to trust instead of the system's (a peer with a
    // certificate of its own). Verification stays on either way.
    std::string caFile;
    // The most a collected body may hold; past it the transfer fails with
    // NetError::DataLengthExceedsMaximum. Bodies handed to onBody are not held and not limited.
    std::optional<uint64_t> maxBodyBytes;
    bool decodesContent = false;      // asks for gzip/deflate and undoes it
    bool acceptsBareAnswers = false;  // answers without an HTTP status line (ICY) become body
    bool countsAsActivity = true;     // shows on the network activity indicator while it runs

    std::function<bool(const TransferProgress&)> progress;
    // The final answer's status and header fields, once they are whole and before its body.
    std::function<bool(const HttpResponse& head)> onHead;
    // When set, the body goes here piece by piece instead of into HttpResponse::body.
    std::function<bool(std::string_view bytes)> onBody;
    // Looked at while the transfer waits: once set, it stops within a few tens of milliseconds.
    std::shared_ptr<const std::atomic<bool>> cancelled;

    // The limits from the settings, read now: "net.connectTimeout" (seconds, default 10), the
    // deadline's own setting (default 30 s), "net.caFile", and "net.maxBodyMB" (default 32).
    static TransferOptions fromSettings(Deadline deadline);
};

}  // namespace kit
