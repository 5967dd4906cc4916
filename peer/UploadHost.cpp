/*
 * Receives uploaded objects over HTTP in two shapes: a single multipart form carrying a token, an
 * optional key and the file, or raw blocks that are stored one request at a time and later joined
 * by a JSON list of their contexts. Every handler streams its body through a Meter, which paces
 * the body and can give it up, and writes bytes into randomly named files under a temp folder.
 * freshFile creates that folder on first use and the destructor removes it. The form and join
 * handlers hash the content with SHA-1 as it is written, then pass the file to store, which
 * registers it with the media library and the object store. Pending blocks wait in blocks_,
 * guarded by mutex_, until a join consumes them.
 */
#include "peer/UploadHost.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "peer/Wire.h"

namespace jvpeer {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// SHA-1 over a stream of chunks, as the store names an object's content.
class Sha1 {
public:
    // The context is owned by a unique_ptr with EVP_MD_CTX_free as its deleter, and SHA-1 is
    // started here, so one Sha1 hashes exactly one stream.
    Sha1() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        EVP_DigestInit_ex(context_.get(), EVP_sha1(), nullptr);
    }
    void add(const char* data, size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
    // Finalises the digest, so call it once per object. Each byte becomes two lowercase hex
    // digits, high nibble first: 0xa5 becomes "a5", and a 20-byte SHA-1 becomes 40 characters.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < length; ++i) {
            out += digits[digest[i] >> 4];
            out += digits[digest[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Builds an error reply with the given status and the body {"error": text}; other Reply fields
// keep their defaults.
UploadHost::Reply refusal(int status, const std::string& text) {
    UploadHost::Reply r;
    r.status = status;
    r.body = {{"error", text}};
    return r;
}

// Counts the bytes of a body as they come, pacing and giving up as the pace says.
class Meter {
public:
    explicit Meter(const UploadHost::Pace& pace) : pace_(pace) {}
    // False once the body is to be given up.
    bool take(size_t size) {
        received_ += size;
        if (pace_.dropAfter && received_ >= *pace_.dropAfter) {
            dropped_ = true;
            return false;
        }
        if (pace_.bytesPerSecond > 0 && pace_.wait)
            pace_.wait(static_cast<double>(size) / pace_.bytesPerSecond);
        return true;
    }
    uint64_t received() const { return received_; }
    bool dropped() const { return dropped_; }

private:
    // Held by reference, so the Pace must outlive the Meter; each handler builds its Meter from
    // its own pace argument.
    const UploadHost::Pace& pace_;
    uint64_t received_ = 0;
    bool dropped_ = false;
};

UploadHost::Reply droppedReply(std::map<std::string, std::string> logged) {
    UploadHost::Reply r;
    r.dropped = true;
    r.logged = std::move(logged);
    return r;
}

// Errors, including a file that is already gone, are caught in ec and ignored.
void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

UploadHost::UploadHost(ObjectStore& objects, MediaLibrary& media)
    : objects_(objects), media_(media) {}

// Deletes the temp folder along with any block, incoming or object files still in it, ignoring
// errors; if freshFile never ran there is nothing to remove.
UploadHost::~UploadHost() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool UploadHost::isUploadPath(const std::string& path) {
    return path == kPath || path == "upload" || path.rfind(kPath, 0) == 0;
}

size_t UploadHost::pendingBlockCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

// Under mutex_, creates the shared folder on first use with a random suffix, then returns a new
// random name inside it. The file itself is not created here, and create_directories may throw.
fs::path UploadHost::freshFile(const std::string& kind) {
    std::lock_guard lock(mutex_);
    if (folder_.empty()) {
        folder_ = fs::temp_directory_path() / ("jorvista-peer-uploads-" + wire::randomHex(8));
        fs::create_directories(folder_);
    }
    return folder_ / (kind + "-" + wire::randomHex(12));
}

// Only a header that starts exactly with "UploadToken " yields a grant, and only if the rest
// verifies; any other header gives nullopt.
std::optional<ObjectStore::Grant> UploadHost::grantOf(const httplib::Request& request,
                                                      double now) const {
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "UploadToken ";
    if (header.rfind(scheme, 0) != 0) return std::nullopt;
    return objects_.verifyUploadToken(header.substr(scheme.size()), now);
}

UploadHost::Reply UploadHost::receive(const std::string& path, const httplib::Request& request,
                                      const httplib::ContentReader& reader, double now,
                                      const Pace& pace) {
    // Paths are matched exactly, so other kPath-prefixed paths that isUploadPath accepts end in
    // the 404 below.
    if (path == "upload" || path == kPath) return form(request, reader, now, pace);
    if (path == "upload/blocks") return block(request, reader, now, pace);
    if (path == "upload/files") return join(request, reader, now, pace);
    return refusal(404, "no such upload endpoint");
}

UploadHost::Reply UploadHost::form(const httplib::Request& request,
                                   const httplib::ContentReader& reader, double now,
                                   const Pace& pace) {
    if (!request.is_multipart_form_data())
        return refusal(400, "an upload is a multipart/form-data body");
    std::string token, key, field;
    bool sawKey = false, sawFile = false, badToken = false;
    std::optional<ObjectStore::Grant> grant;
    fs::path incoming = freshFile("incoming");
    std::ofstream out;
    Sha1 sha;
    uint64_t size = 0;
    Meter meter(pace);
    // The token and key fields are each capped at 8192 bytes; a longer value makes the data
    // callback return false, which stops the read.
    constexpr size_t kFieldLimit = 8192;
    bool read = reader(
        [&](const httplib::MultipartFormData& part) {
            field = part.name;
            if (field == "key") sawKey = true;
            if (field != "file") return true;
            // The token comes first: a body that would be refused is not read at all.
            if (!token.empty()) {
                grant = objects_.verifyUploadToken(token, now);
                if (!grant) {
                    badToken = true;
                    return false;
                }
            }
            sawFile = true;
            out.open(incoming, std::ios::binary | std::ios::trunc);
            return static_cast<bool>(out);
        },
        [&](const char* data, size_t length) {
            // Every chunk, whatever its field, passes the meter first. File bytes go to disk and
            // to the hash together, so the hash matches what is stored.
            if (!meter.take(length)) return false;
            if (field == "file") {
                out.write(data, static_cast<std::streamsize>(length));
                sha.add(data, length);
                size += length;
                return static_cast<bool>(out);
            }
            // Parts other than token, key and file are read and discarded.
            std::string* target = field == "token" ? &token : field == "key" ? &key : nullptr;
            if (target) target->append(data, length);
            return !target || target->size() <= kFieldLimit;
        });
    out.close();
    std::map<std::string, std::string> logged = {{"key", key}, {"size", std::to_string(size)}};
    auto fail = [&](int status, const std::string& text) {
        removeQuietly(incoming);
        auto r = refusal(status, text);
        r.logged = logged;
        return r;
    };
    // A dropped body outranks every other outcome and is answered with only its logged fields.
    if (meter.dropped()) {
        removeQuietly(incoming);
        return droppedReply(logged);
    }
    // badToken is tested before the read result because a bad token is what stopped the read, and
    // it should be reported as 401, not 400.
    if (badToken) return fail(401, "bad token");
    if (!read) return fail(400, "the multipart body could not be read");
    if (token.empty()) return fail(401, "no token");
    if (!grant) grant = objects_.verifyUploadToken(token, now);
    if (!grant) return fail(401, "bad token");
    // When no key part was sent, the key defaults to the grant's key; a key that was sent must
    // equal it.
    if (!sawKey) key = grant->key;
    if (key != grant->key) return fail(403, "key the key is outside the token's scope");
    if (!sawFile) return fail(400, "no file");
    // store moves the incoming file away, so from here on cleanup belongs to store.
    auto r = store(grant->bucket, key, incoming, sha.hex(), size);
    r.logged = logged;
    return r;
}

UploadHost::Reply UploadHost::block(const httplib::Request& request,
                                    const httplib::ContentReader& reader, double now,
                                    const Pace& pace) {
    std::map<std::string, std::string> logged = {{"offset", request.get_param_value("offset")}};
    // The token is checked before reading, but a refused block is still read so the reply can
    // follow the whole body.
    auto grant = grantOf(request, now);
    auto offset = wire::integer(request.get_param_value("offset"));
    fs::path file = freshFile("block");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    Meter meter(pace);
    bool tooLarge = false;
    bool read = reader([&](const char* data, size_t length) {
        if (!meter.take(length)) return false;
        // received already includes this chunk, so a total exactly equal to kBlockLimit is kept
        // and one byte more is refused.
        if (meter.received() > kBlockLimit) {
            tooLarge = true;
            return false;
        }
        // A refused block is read to its end but not kept.
        if (grant) out.write(data, static_cast<std::streamsize>(length));
        return true;
    });
    out.close();
    logged["size"] = std::to_string(meter.received());
    auto fail = [&](int status, const std::string& text) {
        removeQuietly(file);
        auto r = refusal(status, text);
        r.logged = logged;
        return r;
    };
    if (meter.dropped()) {
        removeQuietly(file);
        return droppedReply(logged);
    }
    if (!grant) return fail(401, "bad token");
    if (tooLarge) return fail(413, "a block holds at most 4 MiB");
    // Gives 400 if the offset is missing, not an integer or negative, or if the body is empty.
    if (!read || !offset || *offset < 0 || meter.received() == 0)
        return fail(400, "a block needs its bytes and its offset");
    // The block is kept under a fresh random context that the client must pass back to join. Its
    // file stays on disk until a join consumes it or the host is destroyed.
    std::string context = wire::randomHex(16);
    {
        std::lock_guard lock(mutex_);
        blocks_[context] = Block{grant->bucket, grant->key, static_cast<uint64_t>(*offset),
                                 meter.received(), file};
    }
    Reply r;
    r.body = {{"context", context}, {"offset", *offset}, {"size", meter.received()}};
    r.logged = logged;
    return r;
}

UploadHost::Reply UploadHost::join(const httplib::Request& request,
                                   const httplib::ContentReader& reader, double now,
                                   const Pace& pace) {
    std::string text;
    Meter meter(pace);
    // The JSON body is capped at 1u << 20 = 1048576 bytes; a larger body makes read false, which
    // leads to the 400 below.
    bool read = reader([&](const char* data, size_t length) {
        if (!meter.take(length)) return false;
        text.append(data, length);
        return text.size() <= (1u << 20);
    });
    // A dropped join returns before its token is even checked.
    if (meter.dropped()) return droppedReply({});
    auto grant = grantOf(request, now);
    if (!grant) return refusal(401, "bad token");
    // Parsing with exceptions off turns malformed text into a discarded value that is not an
    // object, so it falls into the 400.
    json body = read ? json::parse(text, nullptr, false) : json();
    if (!body.is_object() || !body.contains("contexts") || !body["contexts"].is_array() ||
        !body.contains("fsize") || !body["fsize"].is_number_unsigned())
        return refusal(400, "a join needs \"fsize\" and \"contexts\"");
    std::string key = body.value("key", grant->key);
    Reply logged;
    logged.logged = {{"key", key}, {"blocks", std::to_string(body["contexts"].size())}};
    auto fail = [&](int status, const std::string& why) {
        auto r = refusal(status, why);
        r.logged = logged.logged;
        return r;
    };
    if (key != grant->key) return fail(403, "key the key is outside the token's scope");
    std::vector<Block> parts;
    {
        std::lock_guard lock(mutex_);
        // Contexts must be listed in offset order with no gaps: blocks (0, 4) and (4, 3) leave
        // next at 7, which must equal fsize 7. Block sizes are never zero, so a repeated context
        // fails the gap check.
        uint64_t next = 0;
        for (const auto& c : body["contexts"]) {
            auto it = c.is_string() ? blocks_.find(c.get<std::string>()) : blocks_.end();
            if (it == blocks_.end()) return fail(404, "no such block");
            if (it->second.bucket != grant->bucket || it->second.key != key)
                return fail(403, "the block belongs to another object");
            if (it->second.offset != next) return fail(400, "the blocks leave a gap");
            next += it->second.size;
            parts.push_back(it->second);
        }
        if (next != body["fsize"].get<uint64_t>() || parts.empty())
            return fail(400, "the blocks do not add up to fsize");
        // Blocks are erased only after every check passes, still under the lock, so a failed join
        // leaves them in place for a retry. A second join naming the same contexts gets 404.
        for (const auto& c : body["contexts"])
            blocks_.erase(c.get<std::string>());
    }
    fs::path object = freshFile("object");
    std::ofstream out(object, std::ios::binary | std::ios::trunc);
    Sha1 sha;
    std::vector<char> buffer(1 << 16);
    for (const auto& part : parts) {
        std::ifstream in(part.file, std::ios::binary);
        // The last read is short and sets failbit, but gcount still reports its bytes, so they are
        // written before the loop ends.
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            auto got = static_cast<size_t>(in.gcount());
            out.write(buffer.data(), static_cast<std::streamsize>(got));
            sha.add(buffer.data(), got);
        }
        // Each block file is deleted once it has been copied.
        removeQuietly(part.file);
    }
    out.close();
    // The declared fsize is passed as the size; the loop above checked that it equals the sum of
    // the block sizes.
    auto r = store(grant->bucket, key, object, sha.hex(), body["fsize"].get<uint64_t>());
    r.logged = logged.logged;
    return r;
}

UploadHost::Reply UploadHost::store(int bucket, const std::string& key, const fs::path& file,
                                    const std::string& hash, uint64_t size) {
    fs::path object = freshFile("object");
    std::error_code ec;
    // The file is moved to another fresh name in the same folder; if the move fails, nothing is
    // registered.
    fs::rename(file, object, ec);
    if (ec) return refusal(500, "the object could not be kept");
    // Bucket 2 selects the Primary host; any other bucket selects Secondary.
    auto host = bucket == 2 ? MediaLibrary::Host::Primary : MediaLibrary::Host::Secondary;
    try {
        media_.addFile(host, key, object);
    } catch (const std::invalid_argument&) {
        removeQuietly(object);
        return refusal(400, "bad key");
    }
    objects_.addObject(bucket, key);
    Reply r;
    r.body = {{"key", key}, {"hash", hash}, {"fsize", size}};
    return r;
}

}  // namespace jvpeer
