#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvpeer {

class MediaLibrary;
class ObjectStore;

// The answer of a media host to one GET (MediaLibrary.h describes the paths): the status, the
// headers beyond the content type and the slice of the body that goes out.
struct MediaAnswer {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // the whole body; null for an error
    uint64_t offset = 0, length = 0;                    // the part of it that is sent
    std::string errorText;                              // the body of an error answer

    static bool isMediaPath(std::string_view path);

    // path: the decoded path without its leading "/"; target: the request target as sent,
    // query included, whose query carries the signature of a private address; range: the
    // "Range" header, if any; ifRange: the "If-Range" header, if any (a range is honoured only
    // while it names the body's current ETag or Last-Modified date; otherwise the whole body of
    // the current version goes out); ignoreRange: answer as a host that does not do ranges;
    // ignoreIfRange: answer as a host that does ranges but not If-Range.
    static MediaAnswer forRequest(const MediaLibrary& media, const ObjectStore& objects,
                                  std::string_view path, std::string_view target,
                                  const std::optional<std::string>& range,
                                  const std::optional<std::string>& ifRange, bool ignoreRange,
                                  bool ignoreIfRange, double now);
};

}  // namespace jvpeer
