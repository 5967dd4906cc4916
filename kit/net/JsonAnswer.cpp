#include "kit/net/JsonAnswer.h"

#include "kit/base/Json.h"
#include "kit/net/NetError.h"

namespace kit {

Result<HttpAnswer> JsonAnswer::read(long statusCode, std::string_view body,
                                    bool removesNullValues) {
    if (statusCode < 200 || statusCode > 299) return NetError::httpStatus(statusCode);
    HttpAnswer result;
    result.statusCode = statusCode;
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return result;
    // Past the nesting limit the answer is as unreadable as one that is not JSON at all.
    auto parsed = parseJson(body);
    if (!parsed || !(parsed->is_object() || parsed->is_array()))
        return NetError::make(NetError::CannotDecodeContent, "服务器返回的数据不是有效的JSON");
    result.answer = removesNullValues ? removeNulls(std::move(*parsed)) : std::move(*parsed);
    return result;
}

}  // namespace kit
