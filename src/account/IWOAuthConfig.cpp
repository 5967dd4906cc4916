#include "account/IWOAuthConfig.h"

#include <limits>

#include "kit/base/Random.h"

IWOAuthConfig::IWOAuthConfig()
    : authorizeState_(std::to_string(
          kit::Random::uniform(static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))) {}
