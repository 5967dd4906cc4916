/*
 * Builds client-side errors and reads user-centre answers leniently: each reader accepts any JSON,
 * returns nullopt or false for a non-object or a missing key, and leaves converting the value's
 * kind to kit::modelvalue.
 */
#include "account/IWUCError.h"

#include <algorithm>
#include <cctype>

#include "kit/base/ModelValue.h"

namespace IWUCError {

const char* const kInvalidAnswer = "非法返回数据!";
const char* const kStateMismatch = "授权state不匹配！";
const char* const kMissingCode = "授权返回数据缺少授权码！";

kit::Error client(std::string description) {
    return kit::Error{kDomain, kClientFailure, std::move(description)};
}

std::optional<std::string> text(const nlohmann::json& answer, const char* key) {
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    return kit::modelvalue::text(*it);
}

bool isSuccess(const nlohmann::json& answer) {
    // A missing status gives nullopt, which never equals "200", so it reads as a failure.
    return text(answer, "server_status") == "200";
}

std::optional<int64_t> status(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find("server_status");
    // A boolean status is refused here rather than converted, so true cannot pass as a code.
    if (it == answer.end() || it->is_boolean()) return std::nullopt;
    return kit::modelvalue::integer(*it);
}

bool flag(const nlohmann::json& answer, const char* key) {
    if (!answer.is_object()) return false;
    auto it = answer.find(key);
    if (it == answer.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return kit::modelvalue::floating(*it).value_or(0) != 0;
    if (it->is_string()) {
        std::string s = it->get<std::string>();
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The text is lowercased first, so "TRUE" and "Yes" count. Other texts fall back to a
        // numeric read, where "2" is YES and "0" is NO.
        if (s == "true" || s == "yes") return true;
        return kit::modelvalue::floating(*it).value_or(0) != 0;
    }
    return false;
}

}  // namespace IWUCError
