/*
 * Turns a JSON object into an application/x-www-form-urlencoded string, and splits such a string
 * back into decoded key/value pairs. encode passes each top-level member to appendPairs.
 * appendPairs recurses into objects and arrays to build bracketed keys, then writes one
 * "key=value" pair per scalar, with both halves sent through percentEncode. decode splits on '&'
 * and on the first '=', then runs each half through percentDecode.
 */
#include "kit/net/FormEncoding.h"

namespace kit {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string valueText(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "1" : "0";
        case nlohmann::json::value_t::null:
            return "";
        default:
            return value.dump();
    }
}

// Nested containers only lengthen the key, and the brackets are escaped like any other reserved
// byte: {"a":{"b":[1,2]}} gives "a%5Bb%5D%5B%5D=1&a%5Bb%5D%5B%5D=2". An empty object or array
// writes no pair at all.
void appendPairs(const std::string& key, const nlohmann::json& value, std::string& out) {
    if (value.is_object()) {
        for (const auto& [sub, v] : value.items())
            appendPairs(key + "[" + sub + "]", v, out);
        return;
    }
    if (value.is_array()) {
        for (const auto& v : value)
            appendPairs(key + "[]", v, out);
        return;
    }
    if (!out.empty()) out += '&';
    out += FormEncoding::percentEncode(key);
    out += '=';
    out += FormEncoding::percentEncode(valueText(value));
}

}  // namespace

std::string FormEncoding::percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the worst case, when every byte is escaped.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // The high nibble goes first, then the low one. The UTF-8 bytes 0xC3 0xA9 become
            // "%C3%A9", and a space becomes "%20", never "+".
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::string FormEncoding::encode(const nlohmann::json& parameters) {
    std::string out;
    if (!parameters.is_object()) return out;
    for (const auto& [key, value] : parameters.items())
        appendPairs(key, value, out);
    return out;
}

std::string FormEncoding::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // Both following characters must be hex digits inside the text. Otherwise the '%' is
            // copied as a plain byte, so "%zz" and a trailing "%4" come out unchanged.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> FormEncoding::decode(std::string_view form) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // Using <= lets the segment after the last '&' be read, or the whole text when there is no
    // '&'. Empty segments, as in "a=1&&b", are skipped.
    while (start <= form.size()) {
        size_t end = form.find('&', start);
        if (end == std::string_view::npos) end = form.size();
        std::string_view pair = form.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' splits the segment, so "a=b=c" gives key "a" and value "b=c". A
            // segment without '=' gets an empty value.
            size_t eq = pair.find('=');
            if (eq == std::string_view::npos) {
                fields.emplace_back(percentDecode(pair), "");
            } else {
                fields.emplace_back(percentDecode(pair.substr(0, eq)),
                                    percentDecode(pair.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace kit
