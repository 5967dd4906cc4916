#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/IWBaseUcService.h"
#include "records/IWUser.h"

// The user-centre operations of the account screens and of IWUC: the signed-in user, whether a
// phone is registered, edits of the user's fields, and the SMS codes. Flag completions get the
// answer's "status" (NO on any failure) and the error; each runs once, on the main loop.
class IWUserService : public IWBaseUcService {
public:
    using FlagCompletion = std::function<void(bool flag, std::optional<kit::Error> error)>;

    using IWBaseUcService::IWBaseUcService;

    // Blocking "uc/user/user/get_user_info" with "uid" and the token. The user, whose uid is then
    // set to the one asked for, or the error.
    kit::Result<std::shared_ptr<IWUser>> getUserInfo(const std::string& uid) const;

    // "uc/user/user/check_phone" without the token; the flag says the phone is registered.
    void checkPhone(const std::string& phone, const std::optional<std::string>& phoneZone,
                    FlagCompletion done) const;

    // "uc/user/user/edit_user_info" with the caller's fields and the token. On YES the cached
    // user is forgotten (IWUC refreshUser) before the completion runs, so the next read fetches
    // the edited user.
    void editUserInfo(const nlohmann::json& fields, FlagCompletion done) const;

    // -- SMS codes ------------------------------------------------------------------------------

    // Has the server send an SMS code to the phone: a POST of "phone" and "phone_zone" to the
    // path IWConfig::ucSendPhoneCodePath(), without the token. The flag says it was sent.
    void sendPhoneCode(const std::string& phone, const std::optional<std::string>& phoneZone,
                       FlagCompletion done) const;

    // "uc/sms/sms/check_phone_code" without the token; the flag says the code is valid. It does
    // not spend the code: the sign-in by phone that follows does.
    void checkPhoneCode(const std::string& code, const std::string& phone,
                        const std::optional<std::string>& phoneZone, FlagCompletion done) const;

protected:
    // Posts and hands the answer's "status" to done.
    void postForFlag(const std::string& path, const nlohmann::json& parameters, bool needToken,
                     std::function<void(bool)> beforeCompletion, FlagCompletion done) const;
};
