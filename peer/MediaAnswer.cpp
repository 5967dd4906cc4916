/*
 * Builds the answer of either media host to one GET. forRequest picks the host from the path
 * prefix, checks the signed address through ObjectStore for the secondary host, fetches the body
 * from MediaLibrary and then narrows it with ByteRange. A refusal carries plain text in errorText
 * and no bytes. The two ignore flags change only which headers and slice go out, not which body is
 * found.
 */
#include "peer/MediaAnswer.h"

#include "peer/ByteRange.h"
#include "peer/MediaLibrary.h"
#include "peer/ObjectStore.h"

namespace jvpeer {
namespace {

// Compares only the first prefix.size() characters; a text shorter than the prefix yields a
// shorter substring, which never equals it.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A refusal holds no bytes, and offset and length stay 0, so no part of any body is sliced.
MediaAnswer mediaRefusal(int status, std::string text) {
    MediaAnswer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.errorText = std::move(text);
    return a;
}

}  // namespace

bool MediaAnswer::isMediaPath(std::string_view path) {
    return startsWith(path, MediaLibrary::kPrimaryPath) ||
           startsWith(path, MediaLibrary::kSecondaryPath);
}

MediaAnswer MediaAnswer::forRequest(const MediaLibrary& media, const ObjectStore& objects,
                                    std::string_view path, std::string_view target,
                                    const std::optional<std::string>& range,
                                    const std::optional<std::string>& ifRange, bool ignoreRange,
                                    bool ignoreIfRange, double now) {
    using Host = MediaLibrary::Host;
    // A path matching neither prefix gets 404; the key is whatever follows the matched prefix,
    // e.g. "media/public/covers/a.jpg" gives "covers/a.jpg".
    std::string_view prefix = MediaLibrary::kPrimaryPath;
    Host host = Host::Primary;
    if (startsWith(path, MediaLibrary::kSecondaryPath)) {
        prefix = MediaLibrary::kSecondaryPath;
        host = Host::Secondary;
    } else if (!startsWith(path, prefix)) {
        return mediaRefusal(404, "not found");
    }
    std::string key(path.substr(prefix.size()));

    if (host == Host::Secondary) {
        // The signature covers the address as the secondary host's base plus the raw rest of
        // the target, exactly as it was handed out.
        while (!target.empty() && target.front() == '/')
            target.remove_prefix(1);
        // The target keeps its raw form and query, unlike path:
        // "/media/private/v.mp4?e=100&token=k:s" becomes secondaryHost() +
        // "v.mp4?e=100&token=k:s", the text that was signed.
        if (!startsWith(target, prefix)) return mediaRefusal(403, "bad token");
        std::string address = objects.secondaryHost() + std::string(target.substr(prefix.size()));
        // An address without any token gets its own refusal text before the signature is checked.
        if (address.find("token=") == std::string::npos)
            return mediaRefusal(403, "a private object needs a signed address");
        if (!objects.verifyPrivateUrl(address, now))
            return mediaRefusal(403, "the address is forged or has expired");
    }

    auto body = media.body(host, key);
    if (!body) return mediaRefusal(404, "no such object");

    MediaAnswer a;
    a.contentType = body->contentType;
    a.bytes = body->bytes;
    uint64_t size = body->bytes->size();
    a.length = size;
    a.headers.push_back({"ETag", body->etag});
    a.headers.push_back({"Last-Modified", body->lastModified});
    // A host without ranges sends no Accept-Ranges and always the whole body with 200.
    if (ignoreRange) return a;
    a.headers.push_back({"Accept-Ranges", "bytes"});
    if (!range) return a;
    // Another version than the one named: the whole of this one.
    if (ifRange && !ignoreIfRange && *ifRange != body->etag && *ifRange != body->lastModified)
        return a;
    ByteRange r = ByteRange::parse(*range, size);
    // Whole keeps the 200 answer with the full body; Part turns it into 206 over the chosen slice.
    switch (r.kind) {
        case ByteRange::Kind::Whole:
            break;
        case ByteRange::Kind::Part:
            a.status = 206;
            a.offset = r.first;
            a.length = r.length();
            a.headers.push_back({"Content-Range", r.contentRange(size)});
            break;
        case ByteRange::Kind::Unsatisfiable:
            a.status = 416;
            // Bytes are dropped and length zeroed so nothing of the body goes out, while
            // Content-Range still states the size.
            a.bytes = nullptr;
            a.length = 0;
            a.headers.push_back({"Content-Range", r.contentRange(size)});
            break;
    }
    return a;
}

}  // namespace jvpeer
