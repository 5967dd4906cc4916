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

size_t jsonValueCount(std::string_view text, size_t stopAfter) {
    size_t count = 0;
    bool inString = false;
    bool inLiteral = false;  // inside a number, true, false or null
    for (size_t i = 0; i < text.size() && count <= stopAfter; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                inLiteral = false;
                ++count;
                break;
            case '{':
            case '[':
                inLiteral = false;
                ++count;
                break;
            case '}':
            case ']':
            case ',':
            case ':':
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                inLiteral = false;
                break;
            default:
                if (!inLiteral) ++count;
                inLiteral = true;
        }
    }
    return count;
}

std::optional<nlohmann::json> parseJson(std::string_view text, size_t maxValues) {
    if (!jsonNestingWithin(text)) return std::nullopt;
    if (jsonValueCount(text, maxValues) > maxValues) return std::nullopt;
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
