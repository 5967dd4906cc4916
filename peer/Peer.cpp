#include "peer/Peer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "peer/MediaAnswer.h"
#include "peer/WebPages.h"
#include "peer/Wire.h"

namespace jvpeer {
namespace {

using nlohmann::json;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first value of a repeated key wins, as a form reader on the server side usually does.
void addFormFields(std::string_view form, UserCentre::Fields& fields) {
    size_t start = 0;
    while (start < form.size()) {
        size_t end = form.find('&', start);
        if (end == std::string_view::npos) end = form.size();
        std::string_view pair = form.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string key = formDecode(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? "" : formDecode(pair.substr(eq + 1));
            fields.emplace(std::move(key), std::move(value));
        }
        start = end + 1;
    }
}

std::string dumpAnswer(const json& answer) {
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

constexpr const char* kJson = "application/json; charset=utf-8";

// Turns every "avinfo" object into its JSON text, at any depth.
void avinfoAsText(json& value) {
    if (value.is_object()) {
        for (auto& [key, v] : value.items()) {
            if (key == "avinfo" && v.is_object()) {
                v = v.dump();
            } else {
                avinfoAsText(v);
            }
        }
    } else if (value.is_array()) {
        for (auto& v : value)
            avinfoAsText(v);
    }
}

void applyStatusForm(json& answer, PeerScript::StatusForm form) {
    if (form == PeerScript::StatusForm::AsWritten || !answer.contains("server_status")) return;
    json& status = answer["server_status"];
    if (form == PeerScript::StatusForm::Number && status.is_string()) {
        if (auto n = wire::integer(status.get<std::string>())) status = *n;
    } else if (form == PeerScript::StatusForm::Text && status.is_number_integer()) {
        status = std::to_string(status.get<int64_t>());
    }
}

}  // namespace

Peer::Peer()
    : shows_(userCentre_),
      catalogue_(userCentre_, shows_, objectStore_),
      uploads_(objectStore_, media_) {
    auto bind = [this](json (UserCentre::*op)(const UserCentre::Fields&, double)) {
        return [this, op](const UserCentre::Fields& f, double now) {
            return (userCentre_.*op)(f, now);
        };
    };
    endpoints_ = {
        {"uc/oauth2/authorize", bind(&UserCentre::authorize)},
        {"uc/oauth2/access_token", bind(&UserCentre::accessToken)},
        {"uc/user/user/get_user_info", bind(&UserCentre::getUserInfo)},
        {"uc/user/user/check_phone", bind(&UserCentre::checkPhone)},
        {"uc/user/user/edit_user_info", bind(&UserCentre::editUserInfo)},
        {"uc/sms/sms/check_phone_code", bind(&UserCentre::checkPhoneCode)},
        {"uc/sms/sms/send_phone_code", bind(&UserCentre::sendPhoneCode)},
    };
    endpoints_.merge(catalogue_.endpoints());
}

void Peer::setCoverCutter(CoverCutter cut) {
    catalogue_.setPublishedClipHook([this, cut = std::move(cut)](const std::string& video) {
        auto clip = media_.body(MediaLibrary::Host::Secondary, video);
        if (!clip || !clip->bytes) return;
        const std::filesystem::path source = uploads_.freshFile("clip");
        {
            std::ofstream out(source, std::ios::binary);
            out.write(reinterpret_cast<const char*>(clip->bytes->data()),
                      static_cast<std::streamsize>(clip->bytes->size()));
            if (!out) return;
        }
        for (const auto& c : ShowStore::coverCuts(video)) {
            const std::filesystem::path file = uploads_.freshFile("cover");
            try {
                cut(source, file, c.width, c.height);
                media_.addFile(MediaLibrary::Host::Primary, c.key, file);
            } catch (const std::exception&) {
                // A clip that cannot be cut leaves its show without that cover, as before.
            }
        }
        std::error_code ec;
        std::filesystem::remove(source, ec);
    });
}

Peer::~Peer() {
    stop();
}

void Peer::start(const std::string& host, int port) {
    if (server_) throw std::logic_error("peer: already started");
    // A client that hangs up while the peer writes must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto server = std::make_unique<httplib::Server>();
    // An idle kept-alive connection holds stop() until it times out; clients reconnect cheaply.
    server->set_keep_alive_timeout(1);
    // Small answers on a kept-alive connection would otherwise wait out the client's delayed ACK.
    server->set_tcp_nodelay(true);
    // What one request may make the peer hold. A declared length past the limit ends in 413
    // before the body is read, so memory stays flat whatever a client sends; the library itself
    // answers 414 past 8 KiB of request line and refuses a header line past 8 KiB.
    server->set_payload_max_length(kMaxUploadBodyBytes);
    server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        // This library reads a chunked body whole before any limit applies; the app always
        // sends a length, so a body without one is refused before it is read.
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        size_t bytes = 0;
        for (const auto& [name, value] : req.headers)
            bytes += name.size() + value.size() + 4;
        if (req.headers.size() <= kMaxHeaderCount && bytes <= kMaxHeaderBytes)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 431;
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // Bodies read whole are held to the smaller limit (the library stops larger ones at the
        // upload limit before reading them); upload bodies stream to disk.
        if (req.body.size() > kMaxBodyBytes) {
            res.status = 413;
            res.set_header("Connection", "close");
            return;
        }
        handle(req, res);
    };
    // Upload bodies are read as they stream in, so they are routed before the whole-body ones.
    server->Post("/upload(/.*)?",
                 [this](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) { handleUpload(req, res, reader); });
    server->Post(".*", handler);
    server->Get(".*", handler);
    int bound =
        port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("peer: cannot listen on " + host + ":" + std::to_string(port));
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    host_ = host;
    port_ = bound;
    server_ = std::move(server);
    if (objectStore_.primaryHost().empty() && objectStore_.secondaryHost().empty())
        objectStore_.setMediaHosts(baseUrl() + "media/public/", baseUrl() + "media/private/");
    icy_ = std::make_unique<IcyStation>(
        media_, [this](const std::string& path) { return takeScript(path); });
    icy_->start(host);
    thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Peer::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    if (icy_) icy_->stop();
    icy_.reset();
}

bool Peer::isRunning() const {
    return server_ && server_->is_running();
}

std::string Peer::baseUrl() const {
    std::string host = host_ == "0.0.0.0" || host_.empty() ? "127.0.0.1" : host_;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_) + "/";
}

void Peer::seed(const json& state) {
    if (state.is_object() && state.contains("now")) {
        if (!state["now"].is_number())
            throw std::invalid_argument("seed: \"now\" must be seconds since 1970");
        clock_.setNow(state["now"].get<double>());
    }
    userCentre_.seed(state, clock_.now());
    objectStore_.seed(state);
    shows_.seed(state);
    appStore_.seed(state);
}

void Peer::seedFromFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("peer: cannot read seed file " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = wire::parseJson(text);
    if (!parsed) throw std::runtime_error("peer: seed file " + file.string() + " is not JSON");
    try {
        seed(*parsed);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error("peer: " + file.string() + ": " + e.what());
    }
}

void Peer::script(const std::string& path, PeerScript script) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(script);
}

void Peer::clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

std::optional<PeerScript> Peer::takeScript(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(path);
    if (it == scripts_.end()) return std::nullopt;
    if (it->second.skip > 0) {
        --it->second.skip;
        return std::nullopt;
    }
    PeerScript s = it->second;
    if (it->second.times > 0 && --it->second.times == 0) scripts_.erase(it);
    return s;
}

std::vector<PeerRequest> Peer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<PeerRequest> Peer::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<PeerRequest> out;
    for (const auto& r : log_)
        if (r.path == path) out.push_back(r);
    return out;
}

void Peer::clearRequests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::optional<std::string> Peer::lastSmsCode(const std::string& phone,
                                             const std::string& zone) const {
    return userCentre_.lastSmsCode(phone, zone);
}

void Peer::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    stopping_.wait_for(lock, std::chrono::duration<double>(seconds),
                       [this] { return stopRequested_; });
}

void Peer::handle(const httplib::Request& request, httplib::Response& response) {
    std::string path = request.path;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    UserCentre::Fields fields;
    if (auto q = request.target.find('?'); q != std::string::npos)
        addFormFields(std::string_view(request.target).substr(q + 1), fields);
    if (request.method == "POST" &&
        request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) ==
            0) {
        addFormFields(request.body, fields);
    }
    PeerRequest logged{request.method, path, fields, std::nullopt, std::nullopt};
    if (request.has_header("Range")) logged.range = request.get_header_value("Range");
    if (request.has_header("If-Range")) logged.ifRange = request.get_header_value("If-Range");
    auto enterInLog = [&] {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(logged));
    };

    if (path == "peer/sms/last_code" && request.method == "GET") {
        enterInLog();
        // A test hook that hands out secrets: never to anyone but this machine.
        if (request.remote_addr != "127.0.0.1" && request.remote_addr != "::1" &&
            request.remote_addr != "::ffff:127.0.0.1") {
            response.status = 403;
            response.set_content(
                dumpAnswer({{"server_status", 403}, {"server_error", "forbidden"}}), kJson);
            return;
        }
        auto phone = fields.count("phone") ? fields.at("phone") : "";
        auto zone = fields.count("phone_zone") && !fields.at("phone_zone").empty()
                        ? fields.at("phone_zone")
                        : "86";
        auto code = userCentre_.lastSmsCode(phone, zone);
        response.set_content(
            dumpAnswer({{"server_status", 200}, {"code", code ? json(*code) : json(nullptr)}}),
            kJson);
        return;
    }

    // A request shows in the log only once it has taken its script, so a test that sees it there
    // and scripts the path again scripts the next request, never this one.
    auto script = takeScript(path);
    const bool answerFirst = script && script->delayAfterAnswering && !script->body &&
                             !script->dropConnection && request.method == "POST" &&
                             endpoints_.count(path) > 0;
    // One whose answer is held shows once that answer is taken: a write a test sends after
    // seeing it comes too late for it.
    if (!answerFirst) enterInLog();
    if (script && script->delaySeconds > 0 && !answerFirst) waitFor(script->delaySeconds);
    if (script && script->dropConnection) {
        // Headers go out, then the connection closes before the promised body.
        response.set_content_provider(64, kJson,
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (script && script->body) {
        // Sent as scripted: the server library would otherwise answer a Range header by itself.
        const_cast<httplib::Request&>(request).ranges.clear();
        response.status = script->status.value_or(200);
        for (const auto& [name, value] : script->headers)
            response.set_header(name, value);
        response.set_content(*script->body, script->contentType.value_or(kJson));
        return;
    }

    if ((request.method == "GET" || request.method == "HEAD") && MediaAnswer::isMediaPath(path)) {
        // The server library slices bodies by itself when a request has a range; the media
        // hosts decide that here, so its own reading of the header is dropped (the request
        // object is the server's own, handed over as const).
        const_cast<httplib::Request&>(request).ranges.clear();
        std::optional<std::string> range;
        if (request.has_header("Range")) range = request.get_header_value("Range");
        std::optional<std::string> ifRange;
        if (request.has_header("If-Range")) ifRange = request.get_header_value("If-Range");
        auto media = MediaAnswer::forRequest(media_, objectStore_, path, request.target, range,
                                             ifRange, script && script->ignoreRange,
                                             script && script->ignoreIfRange, clock_.now());
        if (script && (script->withoutEtag || script->withoutLastModified))
            std::erase_if(media.headers, [&](const auto& header) {
                return (script->withoutEtag && header.first == "ETag") ||
                       (script->withoutLastModified && header.first == "Last-Modified");
            });
        if (script && script->rangeShift != 0 && media.status == 206 && media.bytes) {
            const auto size = static_cast<int64_t>(media.bytes->size());
            const auto shifted = std::clamp<int64_t>(
                static_cast<int64_t>(media.offset) + script->rangeShift, 0, size - 1);
            media.offset = static_cast<uint64_t>(shifted);
            media.length = std::min<uint64_t>(media.length, static_cast<uint64_t>(size - shifted));
            for (auto& [name, value] : media.headers)
                if (name == "Content-Range")
                    value = "bytes " + std::to_string(shifted) + "-" +
                            std::to_string(shifted + static_cast<int64_t>(media.length) - 1) + "/" +
                            std::to_string(size);
        }
        // A server that sends its bodies without a length does not state one when it refuses a
        // range either.
        if (script && script->withoutLength && media.status == 416)
            std::erase_if(media.headers,
                          [](const auto& header) { return header.first == "Content-Range"; });
        if (script && media.status == 206 && media.bytes) {
            if (script->announcedTotal || script->totalUnknown) {
                for (auto& [name, value] : media.headers)
                    if (name == "Content-Range")
                        value = "bytes " + std::to_string(media.offset) + "-" +
                                std::to_string(media.offset + media.length - 1) + "/" +
                                (script->totalUnknown ? std::string("*")
                                                      : std::to_string(*script->announcedTotal));
            }
            // The Content-Range was written for the whole part; only the body gets shorter.
            if (script->partCutAfterBytes)
                media.length = std::min<uint64_t>(media.length, *script->partCutAfterBytes);
        }
        response.status = script && script->status ? *script->status : media.status;
        for (const auto& [name, value] : media.headers)
            response.set_header(name, value);
        if (!media.bytes) {
            response.set_content(media.errorText, media.contentType);
            return;
        }
        const auto* first = reinterpret_cast<const char*>(media.bytes->data()) + media.offset;
        std::optional<uint64_t> cut;
        if (script && script->stallAfterBytes) cut = script->stallAfterBytes;
        if (script && script->closeAfterBytes) cut = script->closeAfterBytes;
        if (script && script->withoutLength) {
            // No length goes out: the end of the connection is the end of the answer.
            auto body = std::make_shared<std::string>(
                first, cut ? std::min<uint64_t>(*cut, media.length) : media.length);
            response.set_content_provider(
                media.contentType, [body](size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(body->data() + offset,
                                      std::min<size_t>(body->size() - offset, 1 << 16));
                });
            return;
        }
        if (cut && *cut < media.length) {
            // The promised length goes out, then only the first bytes: a stalled or broken
            // transfer as a client meets it.
            auto body = std::make_shared<std::string>(first, *cut);
            double stall = script->stallAfterBytes ? script->stallSeconds : 0;
            response.set_content_provider(
                media.length, media.contentType,
                [this, body, stall](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset < body->size()) {
                        return sink.write(body->data() + offset, body->size() - offset);
                    }
                    if (stall > 0) waitFor(stall);
                    return false;
                });
            return;
        }
        // Sent from the held bytes in pieces, without a copy of the whole body per request.
        response.set_content_provider(
            media.length, media.contentType,
            [bytes = media.bytes, first](size_t offset, size_t length, httplib::DataSink& sink) {
                (void)bytes;
                return sink.write(first + offset, std::min<size_t>(length, 1 << 16));
            });
        return;
    }

    if (request.method == "GET") {
        if (path == "lookup") {
            response.status = script && script->status ? *script->status : 200;
            response.set_content(dumpAnswer(appStore_.lookup(fields)), kJson);
            return;
        }
        if (auto html = webPage(path)) {
            response.status = script && script->status ? *script->status : 200;
            response.set_content(*html, "text/html; charset=utf-8");
            return;
        }
    }

    json answer;
    int status = 200;
    auto endpoint = endpoints_.find(path);
    if (endpoint == endpoints_.end() || request.method != "POST") {
        status = 404;
        answer = {{"server_status", 404}, {"server_error", "not found"}};
    } else {
        answer = endpoint->second(fields, clock_.now());
    }
    if (script) {
        for (const auto& [key, value] : script->fields.items())
            answer[key] = value;
        if (script->status) status = *script->status;
        applyStatusForm(answer, script->statusForm);
        if (script->avinfoAsText) avinfoAsText(answer);
    }
    response.status = status;
    response.set_content(dumpAnswer(answer), kJson);
    if (answerFirst) {
        enterInLog();
        waitFor(script->delaySeconds);
    }
}

void Peer::handleUpload(const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& reader) {
    std::string path = request.path;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    auto script = takeScript(path);
    UploadHost::Pace pace;
    pace.wait = [this](double seconds) { waitFor(seconds); };
    if (script) {
        pace.bytesPerSecond = script->readRate;
        if (script->dropConnection) {
            auto length = wire::integer(request.get_header_value("Content-Length"));
            pace.dropAfter = std::max<int64_t>(1, length.value_or(2) / 2);
        }
    }
    UploadHost::Reply reply;
    if (script && (script->body || script->dropConnection)) {
        // The store does not run: the body is read (or given up halfway) and thrown away.
        uint64_t received = 0;
        auto take = [&](const char*, size_t length) {
            received += length;
            if (pace.dropAfter && received >= *pace.dropAfter) return false;
            if (pace.bytesPerSecond > 0) waitFor(static_cast<double>(length) / pace.bytesPerSecond);
            return true;
        };
        if (request.is_multipart_form_data()) {
            reader([](const httplib::MultipartFormData&) { return true; }, take);
        } else {
            reader(take);
        }
        reply.dropped = script->dropConnection;
        reply.logged = {{"size", std::to_string(received)}};
    } else {
        reply = uploads_.receive(path, request, reader, clock_.now(), pace);
    }
    // The query shows as well, so a test can tell which block a refused request carried.
    UserCentre::Fields logged = reply.logged;
    for (const auto& [name, value] : request.params)
        logged.emplace(name, value);
    {
        std::lock_guard lock(mutex_);
        log_.push_back({request.method, path, std::move(logged), std::nullopt, std::nullopt});
    }
    if (script && script->delaySeconds > 0) waitFor(script->delaySeconds);
    if (reply.dropped) {
        response.set_content_provider(64, kJson,
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.set_header("X-Request-Id", wire::randomHex(8));
    if (script && script->body) {
        response.status = script->status.value_or(200);
        response.set_content(*script->body, kJson);
        return;
    }
    response.status = script && script->status ? *script->status : reply.status;
    response.set_content(dumpAnswer(reply.body), kJson);
}

}  // namespace jvpeer
