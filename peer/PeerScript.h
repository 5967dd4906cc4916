#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jvpeer {

// How the peer misbehaves on one path, for tests. With body or dropConnection set, the endpoint
// itself does not run (nothing changes on the peer); otherwise it runs and its answer is altered.
struct PeerScript {
    std::optional<int> status;        // HTTP status of the answer (default 200)
    std::optional<std::string> body;  // sent instead of the answer: any text, "" for an empty body
    // Header lines sent with `body` ("Content-Range" for a scripted 416, say).
    std::vector<std::pair<std::string, std::string>> headers;
    nlohmann::json fields = nlohmann::json::object();  // set into the answer; a null stays null
    double delaySeconds = 0;  // real time before answering; stop() cuts it short
    // An endpoint's answer is taken as the request comes and held for delaySeconds after: the
    // state it reads is the one before any request that reaches the peer in the meantime, as a
    // read overtaken on its way back by a later write; the request shows in the peer's log once
    // that answer is taken. Otherwise the delay comes first.
    bool delayAfterAnswering = false;
    bool dropConnection = false;  // hangs up after the status line and headers, before the body
    int times = -1;               // how many requests it applies to; -1 for every one
    int skip = 0;                 // requests let through untouched before it applies
    // Upload host only: the body is read at this many bytes a second (0: as fast as it comes),
    // and dropConnection hangs up halfway through the body instead of after the headers.
    double readRate = 0;

    // How "server_status" goes out: as the endpoint wrote it, as a number or as a text.
    enum class StatusForm { AsWritten, Number, Text };
    StatusForm statusForm = StatusForm::AsWritten;
    bool avinfoAsText = false;  // every "avinfo" object in the answer goes out as its JSON text
    bool ignoreRange = false;   // a media path answers 200 with the whole body despite "Range"
    // A media path answers a range as a server (or a cache on the way) that does not know
    // "If-Range": with the part of the body it holds now, whatever version the request names.
    bool ignoreIfRange = false;
    // A media path leaves out its ETag, or its Last-Modified, as servers that send only one
    // validator (or none) do.
    bool withoutEtag = false;
    bool withoutLastModified = false;
    std::optional<std::string> contentType;  // of `body` (default JSON): "text/html" for a page
    // A media path sends this many bytes of its answer, then holds the connection open without
    // sending more (for stallSeconds of real time, cut short by stop()), then closes it.
    std::optional<uint64_t> stallAfterBytes;
    double stallSeconds = 30;
    // A media path sends this many bytes of its answer and closes the connection early.
    std::optional<uint64_t> closeAfterBytes;
    // A media path sends its answer without a length (neither Content-Length nor chunks) and
    // ends it by closing the connection, so a client cannot tell from HTTP alone whether all of
    // it came; with closeAfterBytes it closes after that many bytes. A range past the end is
    // refused with a 416 that gives no total either.
    bool withoutLength = false;
    // A media path answering a range with 206 keeps the Content-Range of the whole part but
    // sends only this many bytes of it, with a Content-Length that says so: a part that ends
    // cleanly before the range it announced.
    std::optional<uint64_t> partCutAfterBytes;
    // A media path answering a range with 206 announces this total length in its Content-Range
    // instead of the body's own.
    std::optional<uint64_t> announcedTotal;
    // A media path answering a range with 206 gives "*" for the total in its Content-Range, as a
    // server that does not know the length says.
    bool totalUnknown = false;
    // A media path answers a range request with 206 for bytes this far from the asked start
    // (its Content-Range saying so truthfully), as a broken cache on the way might.
    int64_t rangeShift = 0;
    // The ICY station sends header lines without the empty line that ends them.
    bool icyHeaderWithoutEnd = false;
};

}  // namespace jvpeer
