#pragma once
#include <cstdint>
#include <string>

#include "kit/base/Error.h"

namespace kit {

// Errors of the HTTP layer, all in the domain "kit.net". Transport failures carry the negative
// codes below (the numbering the platform's URL loading used, so code that reads them keeps its
// meaning); an answer whose HTTP status falls outside 200-299 carries that status as its code.
struct NetError {
    static constexpr const char* kDomain = "kit.net";

    enum Code : int64_t {
        Unknown = -1,
        Cancelled = -999,
        BadUrl = -1000,
        TimedOut = -1001,
        UnsupportedUrl = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        ConnectionLost = -1005,
        TooManyRedirects = -1007,
        NotConnectedToInternet = -1009,
        CannotDecodeContent = -1016,
        DataLengthExceedsMaximum = -1103,
        InsecureConnectionRefused = -1022,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
    };

    static Error make(int64_t code, std::string description);
    static Error httpStatus(long status);

    static bool isNetError(const Error& error) { return error.domain == kDomain; }
    // True for failures found before anything went on the wire: the request could not be built.
    static bool isRequestBuildFailure(const Error& error);
    // True when the server answered with a status outside 200-299.
    static bool isHttpStatus(const Error& error) { return isNetError(error) && error.code >= 100; }
};

}  // namespace kit
