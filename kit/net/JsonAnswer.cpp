#include "kit/net/JsonAnswer.h"

#include "kit/net/NetError.h"

namespace kit {

nlohmann::json JsonAnswer::removingNullValues(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, v] : value.items()) {
            if (!v.is_null()) out[key] = removingNullValues(v);
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& v : value)
            out.push_back(removingNullValues(v));
        return out;
    }
    return value;
}

HttpResult JsonAnswer::read(long statusCode, std::string_view body, bool removesNullValues) {
    HttpResult result;
    result.statusCode = statusCode;
    if (statusCode < 200 || statusCode > 299) {
        result.error = NetError::httpStatus(statusCode);
        return result;
    }
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return result;
    auto parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr,
                                        /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        result.error =
            NetError::make(NetError::CannotDecodeContent, "服务器返回的数据不是有效的JSON");
        return result;
    }
    result.answer = removesNullValues ? removingNullValues(parsed) : std::move(parsed);
    return result;
}

}  // namespace kit
