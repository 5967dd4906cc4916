/*
 * Guards text from outside before nlohmann::json parses it. A bracket-depth scan and a value
 * count, both linear and without recursion, run first. When the cheap count passes the limit, a
 * SAX probe that keeps nothing decides whether the text is really too large or just broken; only
 * text that passes is parsed into a tree. parseJson is readJson without the reason, while
 * removeNulls and jsonText clean and print values.
 */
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
    // Counting stops one value past stopAfter, which is enough for readJson's "> maxValues" test
    // without scanning the rest.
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
                // A string counts once, at its opening quote, and member names count as well, as
                // the probe's key() does.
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
                // A run of literal characters counts once: "[12,true]" gives 3 (the array, 12 and
                // true).
                if (!inLiteral) ++count;
                inLiteral = true;
        }
    }
    return count;
}

namespace {

// Reads JSON without keeping any of it, counting values as jsonValueCount does, and stops at
// the first value past the limit: text refused for its size is not read to its end, as a body
// past the size limit is not received to its end.
class ValueLimitProbe : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ValueLimitProbe(size_t limit) : limit_(limit) {}

    bool brokenBeforeTheLimit() const { return broken_; }
    bool pastTheLimit() const { return seen_ > limit_; }

    bool null() override { return count(); }
    bool boolean(bool) override { return count(); }
    bool number_integer(number_integer_t) override { return count(); }
    bool number_unsigned(number_unsigned_t) override { return count(); }
    bool number_float(number_float_t, const string_t&) override { return count(); }
    bool string(string_t&) override { return count(); }
    bool binary(binary_t&) override { return count(); }
    bool start_object(std::size_t) override { return count(); }
    bool key(string_t&) override { return count(); }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return count(); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        broken_ = true;
        return false;
    }

private:
    // Returning false makes sax_parse stop at the first value past the limit, so the rest of the
    // text is never read.
    bool count() { return ++seen_ <= limit_; }

    size_t limit_;
    size_t seen_ = 0;
    bool broken_ = false;
};

}  // namespace

std::variant<nlohmann::json, JsonRefusal> readJson(std::string_view text, size_t maxValues) {
    // Text nested too deep is refused before either parser sees it.
    if (!jsonNestingWithin(text)) return JsonRefusal::NotJson;
    if (jsonValueCount(text, maxValues) > maxValues) {
        // The count means nothing for text that is not JSON: only reading it tells a large
        // answer from a broken one.
        ValueLimitProbe probe(maxValues);
        nlohmann::json::sax_parse(text.begin(), text.end(), &probe);
        // A parse error before the limit means the text is broken, whatever the cheap count
        // suggested.
        if (probe.brokenBeforeTheLimit()) return JsonRefusal::NotJson;
        // If neither flag is set, the real count fits the limit and the text is parsed below.
        if (probe.pastTheLimit()) return JsonRefusal::TooManyValues;
    }
    auto value =
        nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // With allow_exceptions false, a failure comes back as a discarded value instead of an
    // exception.
    if (value.is_discarded()) return JsonRefusal::NotJson;
    return value;
}

std::optional<nlohmann::json> parseJson(std::string_view text, size_t maxValues) {
    auto read = readJson(text, maxValues);
    if (auto* value = std::get_if<nlohmann::json>(&read)) return std::move(*value);
    return std::nullopt;
}

nlohmann::json removeNulls(nlohmann::json value) {
    // An explicit stack of nodes takes the place of recursion, so deep values use heap rather than
    // call stack.
    std::vector<nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        nlohmann::json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            auto& members = node->get_ref<nlohmann::json::object_t&>();
            for (auto it = members.begin(); it != members.end();) {
                if (it->second.is_null()) {
                    // erase returns the member after the removed one, so the walk goes on without
                    // skipping any.
                    it = members.erase(it);
                } else {
                    if (it->second.is_structured()) pending.push_back(&it->second);
                    ++it;
                }
            }
        } else if (node->is_array()) {
            // Array elements are never removed; they are only searched for objects and arrays to
            // clean.
            for (auto& element : *node)
                if (element.is_structured()) pending.push_back(&element);
        }
    }
    return value;
}

std::string jsonText(const nlohmann::json& value) {
    // An indent of -1 gives compact text, and invalid UTF-8 is replaced instead of thrown on.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kit
