#include "kit/net/JsonAnswer.h"

#include "kit/base/Json.h"
#include "kit/base/Settings.h"
#include "kit/net/NetError.h"

namespace kit {

size_t JsonAnswer::maxValues() {
    const double limit =
        Settings::shared().getNumber("net.maxJsonValues", static_cast<double>(kJsonMaxValues));
    // Nonsense (zero, negative, not a number) keeps the shipped value.
    if (!(limit >= 1) || limit > 1e15) return kJsonMaxValues;
    return static_cast<size_t>(limit);
}

Result<HttpAnswer> JsonAnswer::read(long statusCode, std::string_view body,
                                    bool removesNullValues) {
    if (statusCode < 200 || statusCode > 299) return NetError::httpStatus(statusCode);
    HttpAnswer result;
    result.statusCode = statusCode;
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return result;
    // Past the nesting or the value limit the answer is as unreadable as one that is not JSON
    // at all: it is refused before a tree of it is built.
    auto parsed = parseJson(body, maxValues());
    if (!parsed || !(parsed->is_object() || parsed->is_array()))
        return NetError::make(NetError::CannotDecodeContent, "服务器返回的数据不是有效的JSON");
    result.answer = removesNullValues ? removeNulls(std::move(*parsed)) : std::move(*parsed);
    return result;
}

}  // namespace kit
