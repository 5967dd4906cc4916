/*
 * Implements the two SMS-code requests; both go through postForFlag without the token and without
 * a before-hook, and default the phone zone to kSmsZone when none is given.
 */
#include "account/IWUserService.h"
#include "config/IWConfig.h"

namespace {
constexpr const char* kSmsZone = "86";
}

void IWUserService::sendPhoneCode(const std::string& phone,
                                  const std::optional<std::string>& phoneZone,
                                  FlagCompletion done) const {
    // The path comes from configuration, unlike the fixed path of checkPhoneCode below.
    postForFlag(IWConfig::ucSendPhoneCodePath(),
                {{"phone", phone}, {"phone_zone", phoneZone.value_or(kSmsZone)}},
                /*needToken=*/false, nullptr, std::move(done));
}

void IWUserService::checkPhoneCode(const std::string& code, const std::string& phone,
                                   const std::optional<std::string>& phoneZone,
                                   FlagCompletion done) const {
    // Same fields as sendPhoneCode plus "code".
    postForFlag("uc/sms/sms/check_phone_code",
                {{"phone", phone}, {"phone_zone", phoneZone.value_or(kSmsZone)}, {"code", code}},
                /*needToken=*/false, nullptr, std::move(done));
}
