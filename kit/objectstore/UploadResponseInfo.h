#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/Error.h"

namespace kit {

// How one upload ended, as the upload client saw it on the wire.
//
// ok() only when the store answered 200 with a JSON object and no error came up. An error is
// present for a transport failure (domain "kit.net", NetError codes), for a 200 answer that is
// not a JSON object, for one that does not name the key sent or gives another size (domain
// "kit.objectstore", code 200, the store's "error" text when it sent one), and for a refusal whose
// body carries the store's "error" text (domain "kit.objectstore", the HTTP status as code). A
// refusal without such a text is not ok and carries no error: the caller decides how to name it.
struct UploadResponseInfo {
    static constexpr const char* kErrorDomain = "kit.objectstore";

    long statusCode = 0;  // the HTTP status of the last answer, 0 when none came
    std::optional<Error> error;
    std::string requestId;  // the store's "X-Request-Id" answer header, "" when it sent none

    bool ok() const { return statusCode == 200 && !error; }

    // {"status_code", "ok", "request_id" and, with an error, "error": {domain, code, text}}.
    nlohmann::json toDictionary() const;
};

}  // namespace kit
