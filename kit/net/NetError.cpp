/*
 * Builds errors in the kit.net domain. An HTTP status becomes the error's code, so a 404 answer
 * gives code 404.
 */
#include "kit/net/NetError.h"

namespace kit {

Error NetError::make(int64_t code, std::string description) {
    return Error{kDomain, code, std::move(description)};
}

Error NetError::httpStatus(long status) {
    return Error{kDomain, status, "请求失败，服务器返回状态 " + std::to_string(status)};
}

bool NetError::isRequestBuildFailure(const Error& error) {
    return isNetError(error) && (error.code == BadUrl || error.code == UnsupportedUrl ||
                                 error.code == InsecureConnectionRefused);
}

}  // namespace kit
