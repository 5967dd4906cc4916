#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// The body of an HTML-form POST and the query of a GET. Every key and every value is
// percent-encoded byte by byte (UTF-8), keeping only the unreserved characters A-Z a-z 0-9 - . _ ~,
// so no value can add a field or change another one ("a&gender=2" stays one value).
class FormEncoding {
public:
    // parameters: a JSON object. Texts go as they are, integers as decimals, other numbers in
    // their shortest form, true/false as 1/0, null as an empty value; lists repeat the key as
    // "key[]" and objects nest as "key[sub]". Keys go out in sorted order.
    static std::string encode(const nlohmann::json& parameters);
    static std::string percentEncode(std::string_view text);

    // The reverse, for whoever reads a form: "+" counts as a space; a broken escape stays as
    // it was written.
    static std::vector<std::pair<std::string, std::string>> decode(std::string_view form);
    static std::string percentDecode(std::string_view text);
};

}  // namespace kit
