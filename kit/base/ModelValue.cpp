/*
 * Turns one JSON value into each kind of model field value and back, leniently. A value of another
 * kind that still means the same thing (a numeric string, a whole decimal, a boolean) is taken;
 * anything else gives nullopt, so the field stays empty. Numeric texts go through std::from_chars,
 * which allows no leading whitespace or plus sign, and the parse must consume the whole text.
 * Dates go through the process-wide conversion, and lists and objects may arrive serialised as
 * text.
 */
#include "kit/base/ModelValue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/base/Json.h"
#include "kit/base/ModelDateConversion.h"

namespace kit::modelvalue {
namespace {

// [-2^63, 2^63) holds exactly the doubles that convert to int64_t without overflow.
constexpr double kInt64Low = -9223372036854775808.0;
// 2^63 is exact as a double while INT64_MAX is not, so the upper bound is exclusive: every double
// below it converts without overflow.
constexpr double kInt64High = 9223372036854775808.0;

std::optional<int64_t> wholeNumber(double d) {
    // trunc(d) != d refuses fractions such as 1.5; NaN and infinities fail isfinite first.
    if (!std::isfinite(d) || std::trunc(d) != d || d < kInt64Low || d >= kInt64High)
        return std::nullopt;
    return static_cast<int64_t>(d);
}

std::optional<double> parseFloating(const std::string& s) {
    double d = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, d, std::chars_format::general);
    // A partial parse such as "12abc" leaves ptr short of the end, and an empty text gives an
    // error. "inf" and "nan" parse but are refused by isfinite, and "1e400" reports out of range.
    if (ec != std::errc() || ptr != end || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<int64_t> parseInteger(const std::string& s) {
    int64_t i = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, i);
    // For "4.0" the integer parse stops at the dot, so ptr is short of the end and the text is
    // tried again as a decimal, giving 4. "1e3" likewise gives 1000.
    if (ec == std::errc() && ptr == end) return i;
    // Out of range is final: retrying as a double would round "-9223372036854775809" to exactly
    // -2^63, which wholeNumber would accept.
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    // "1e3" and "4.0" write whole numbers too; "1.5" and "12abc" do not.
    auto d = parseFloating(s);
    if (!d) return std::nullopt;
    return wholeNumber(*d);
}

std::optional<nlohmann::json> parsedText(const nlohmann::json& value) {
    // get_ref throws unless the value is a string; both callers check is_string before calling.
    return parseJson(value.get_ref<const std::string&>());
}

}  // namespace

std::optional<int64_t> integer(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer:
            return value.get<int64_t>();
        case nlohmann::json::value_t::number_unsigned: {
            auto u = value.get<uint64_t>();
            // An unsigned JSON number above INT64_MAX, such as 9223372036854775808, does not fit,
            // and the field stays empty.
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        case nlohmann::json::value_t::number_float:
            return wholeNumber(value.get<double>());
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case nlohmann::json::value_t::string:
            return parseInteger(value.get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

std::optional<double> floating(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer:
            return static_cast<double>(value.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return static_cast<double>(value.get<uint64_t>());
        case nlohmann::json::value_t::number_float: {
            double d = value.get<double>();
            // A float node built in code, rather than parsed from JSON text, can still hold NaN or
            // an infinity, so it is checked here too.
            if (!std::isfinite(d)) return std::nullopt;
            return d;
        }
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? 1.0 : 0.0;
        case nlohmann::json::value_t::string:
            return parseFloating(value.get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

std::optional<std::string> text(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return value.get_ref<const std::string&>();
        case nlohmann::json::value_t::number_integer:
            return std::to_string(value.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        case nlohmann::json::value_t::number_float: {
            double d = value.get<double>();
            if (!std::isfinite(d)) return std::nullopt;
            char buffer[32];
            // std::to_chars with no format writes the shortest text that reads back to the same
            // double, so 0.1 gives "0.1".
            auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
            if (ec != std::errc()) return std::nullopt;
            return std::string(buffer, ptr);
        }
        // Booleans, null, arrays and objects have no text form here.
        default:
            return std::nullopt;
    }
}

std::optional<Address> address(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return Address::parse(value.get_ref<const std::string&>());
}

std::optional<Date> date(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return modelDateFromText(value.get_ref<const std::string&>());
}

std::optional<JsonArray> plainList(const nlohmann::json& value, bool fromText) {
    if (value.is_array()) return value.get_ref<const JsonArray&>();
    if (fromText && value.is_string()) {
        auto parsed = parsedText(value);
        // A string is parsed only with fromText. Text that fails to parse, or parses to the other
        // container kind, gives nullopt. The parsed array is moved out rather than copied.
        if (parsed && parsed->is_array()) return std::move(parsed->get_ref<JsonArray&>());
    }
    return std::nullopt;
}

std::optional<JsonObject> dictionary(const nlohmann::json& value, bool fromText) {
    if (value.is_object()) return value.get_ref<const JsonObject&>();
    if (fromText && value.is_string()) {
        auto parsed = parsedText(value);
        if (parsed && parsed->is_object()) return std::move(parsed->get_ref<JsonObject&>());
    }
    return std::nullopt;
}

nlohmann::json fromFloating(double value) {
    // null is the marker toJson skips, so a NaN or infinite field is left out of the dictionary.
    if (!std::isfinite(value)) return nullptr;
    return value;
}

nlohmann::json fromDate(Date value) {
    std::string text = modelDateToText(value);
    if (text.empty()) return nullptr;
    return text;
}

}  // namespace kit::modelvalue
