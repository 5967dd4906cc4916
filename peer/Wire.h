#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace jvpeer {

// What the application API's endpoints share on the wire: reading form fields, the answer
// envelope, dates and the signatures of the object store.
namespace wire {

using Fields = std::map<std::string, std::string>;

std::optional<std::string> text(const Fields& fields, const std::string& key);

// A whole signed decimal (no sign but "-", no spaces, no fraction, within 64 bits).
std::optional<int64_t> integer(std::string_view text);
// A finite decimal number.
std::optional<double> number(std::string_view text);

// JSON from a request (a form field, a seed file, a signed policy): nullopt for text that is not
// one JSON value or that nests arrays and objects deeper than maxDepth, so nothing a client
// sends can make copying or printing the value recurse without bound.
std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth = 512);

// The application API's envelope: "server_status" goes out as the text of the code.
nlohmann::json success(nlohmann::json body = nlohmann::json::object());
nlohmann::json refusal(int status, const std::string& description);

// "yyyy-MM-dd HH:mm:ss" in UTC, as the peer writes the times it makes.
std::string dateText(double epochSeconds);

std::string base64Url(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string hmacSha256(std::string_view secret, std::string_view message);
bool equalInConstantTime(std::string_view a, std::string_view b);
std::string randomHex(size_t bytes);

}  // namespace wire
}  // namespace jvpeer
