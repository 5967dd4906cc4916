#pragma once

// The user centre's paths, as the account tests script and count the peer's answers by them.
namespace jvtest {

inline constexpr const char* kAuthorizePath = "uc/oauth2/authorize";
inline constexpr const char* kTokenPath = "uc/oauth2/access_token";
inline constexpr const char* kUserPath = "uc/user/user/get_user_info";

}  // namespace jvtest
