#include "kit/base/Json.h"

#include <vector>

namespace kit {

bool jsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
    if (!jsonNestingWithin(text)) return std::nullopt;
    auto value =
        nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

nlohmann::json removeNulls(nlohmann::json value) {
    std::vector<nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        nlohmann::json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            auto& members = node->get_ref<nlohmann::json::object_t&>();
            for (auto it = members.begin(); it != members.end();) {
                if (it->second.is_null()) {
                    it = members.erase(it);
                } else {
                    if (it->second.is_structured()) pending.push_back(&it->second);
                    ++it;
                }
            }
        } else if (node->is_array()) {
            for (auto& element : *node)
                if (element.is_structured()) pending.push_back(&element);
        }
    }
    return value;
}

std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kit
