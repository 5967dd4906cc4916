#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/base/Error.h"

// Errors the user-centre client hands to its callers, in the application's error domain: a
// server refusal carries the answer's "server_status" as its code, a failure found on this side
// code 500 with a Chinese description.
namespace IWUCError {

inline constexpr const char* kDomain = "cn.jorvista";
inline constexpr int64_t kClientFailure = 500;

// "非法返回数据!": the server sent nothing usable.
extern const char* const kInvalidAnswer;
// "授权state不匹配！": the authorization answer is not for the state we sent.
extern const char* const kStateMismatch;
// The authorization answer carries no code to exchange.
extern const char* const kMissingCode;

kit::Error client(std::string description);

// The answer's value under key as text when it is a text or a number; nullopt for a missing
// key, a JSON null or any other kind.
std::optional<std::string> text(const nlohmann::json& answer, const char* key);

// Whether a user-centre answer reports success: "server_status" reads "200" as text, so the
// number 200 counts too.
bool isSuccess(const nlohmann::json& answer);

// The code of a refusal: "server_status" as an integer, nullopt when it is missing or unreadable.
std::optional<int64_t> status(const nlohmann::json& answer);

// A flag answer: a nonzero number, true, or a text holding a nonzero number or "true" is YES;
// anything else (missing, null, 0, false, other texts) is NO.
bool flag(const nlohmann::json& answer, const char* key);

}  // namespace IWUCError
