/*
 * Performs one GET with the caller's Accept header and a fixed Accept-Language, bounded by the
 * whole-request deadline from the settings. It returns the body untouched. A transport failure
 * passes through KIT_TRY unchanged, and a completed response outside the success range becomes an
 * HTTP-status error.
 */
#include "kit/net/HttpBytes.h"

#include "kit/base/Try.h"
#include "kit/net/NetError.h"
#include "kit/net/Transport.h"

namespace kit {

Result<std::string> fetchBytes(const std::string& address, const std::string& accept) {
    HttpRequest request;
    request.url = address;
    request.headers = {{"Accept", accept}, {"Accept-Language", "zh-Hans-CN;q=1"}};
    auto options = TransferOptions::fromSettings(TransferOptions::Deadline::Whole);
    options.decodesContent = true;
    HttpResponse response = KIT_TRY(Transport::perform(std::move(request), options));
    if (!response.isSuccess()) return NetError::httpStatus(response.status);
    return std::move(response.body);
}

}  // namespace kit
