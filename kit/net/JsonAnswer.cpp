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
    // Past the nesting or the value limit the answer is refused before a tree of it is built.
    // Nesting that deep is no answer a server means to give; too many values is a real answer
    // too large to hold, and says so like a body past the size limit does.
    auto read = readJson(body, maxValues());
    if (std::holds_alternative<JsonRefusal>(read) &&
        std::get<JsonRefusal>(read) == JsonRefusal::TooManyValues)
        return NetError::make(NetError::DataLengthExceedsMaximum, "服务器返回的数据过大");
    auto* parsed = std::get_if<nlohmann::json>(&read);
    if (!parsed || !(parsed->is_object() || parsed->is_array()))
        return NetError::make(NetError::CannotDecodeContent, "服务器返回的数据不是有效的JSON");
    result.answer = removesNullValues ? removeNulls(std::move(*parsed)) : std::move(*parsed);
    return result;
}

}  // namespace kit
