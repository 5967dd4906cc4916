/*
 * Implements the user-centre requests that share one pattern: each posts through the base service,
 * and all but getUserInfo reduce the answer to a yes/no flag via postForFlag. getUserInfo instead
 * blocks on syncPost and parses the whole user. editUserInfo adds a hook that runs before the
 * caller's completion.
 */
#include "account/IWUserService.h"

#include "account/IWUC.h"
#include "account/IWUCError.h"
#include "kit/base/Try.h"

namespace {
// Phone zone sent when the caller passes none.
constexpr const char* kUserServiceZone = "86";
}

void IWUserService::postForFlag(const std::string& path, const nlohmann::json& parameters,
                                bool needToken, std::function<void(bool)> beforeCompletion,
                                FlagCompletion done) const {
    post(path, parameters, needToken,
         [before = std::move(beforeCompletion), done = std::move(done)](
             std::optional<nlohmann::json> answer, std::optional<kit::Error> error) {
             // A missing answer yields false; otherwise IWUCError::flag reads "status". The error
             // is forwarded unchanged either way, so a false flag may arrive with or without one.
             const bool flag = answer && IWUCError::flag(*answer, "status");
             // The hook runs before done, so work such as the user refresh has happened by the
             // time the caller hears the result.
             if (before) before(flag);
             if (done) done(flag, std::move(error));
         });
}

kit::Result<std::shared_ptr<IWUser>> IWUserService::getUserInfo(const std::string& uid) const {
    auto answer =
        KIT_TRY(syncPost("uc/user/user/get_user_info", {{"uid", uid}}, /*needToken=*/true));
    // KIT_TRY returns early with the error from either failing step.
    IWUser user = KIT_TRY(IWUser::fromJson(answer));
    // Overwrites whatever uid the answer carried with the one requested.
    user.uid = uid;
    return std::make_shared<IWUser>(std::move(user));
}

void IWUserService::checkPhone(const std::string& phone,
                               const std::optional<std::string>& phoneZone,
                               FlagCompletion done) const {
    postForFlag("uc/user/user/check_phone",
                {{"phone", phone}, {"phone_zone", phoneZone.value_or(kUserServiceZone)}},
                /*needToken=*/false, nullptr, std::move(done));
}

void IWUserService::editUserInfo(const nlohmann::json& fields, FlagCompletion done) const {
    postForFlag(
        "uc/user/user/edit_user_info", fields, /*needToken=*/true,
        [](bool edited) {
            // Refreshes only on success; a failed edit keeps the cached user.
            if (edited) IWUC::sharedInstance().refreshUser();
        },
        std::move(done));
}
