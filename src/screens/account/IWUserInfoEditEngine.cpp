/*
 * Connects the profile screen to the user centre and the object store. user() reads the shared
 * account instance. uploadAvatar sends the image to the store and answers with the uploaded key
 * joined to the primary media host. editUserInfo passes the fields on to the user service. Each
 * inner callback answers the held completion with either a value or an error.
 */
#include "screens/account/IWUserInfoEditEngine.h"

#include "account/IWUC.h"
#include "app/IWHeldCompletion.h"
#include "config/IWConfig.h"
#include "objectstore/IWQiniuManager.h"

std::shared_ptr<IWUser> IWUserInfoEditEngine::user() const {
    return IWUC::sharedInstance().user();
}

void IWUserInfoEditEngine::uploadAvatar(const kit::Image& avatar,
                                        kit::Completion<std::string> done) {
    auto& store = IWQiniuManager::sharedInstance();
    // The key depends only on the store's UID, so every avatar upload for one UID uses the same
    // object name.
    const std::string key = "avatar/" + store.getUID() + "_large.jpg";
    auto held = IW::holdCompletion(std::move(done));
    store.uploadImage(
        avatar, IWQiniuManager::kPublicBucket, key, nullptr,
        [held](const kit::UploadResponseInfo&, const std::string& uploaded, const nlohmann::json&) {
            std::string root = IWConfig::primaryMediaHost();
            // A slash is added only when the host lacks one. For example, host "h" and key
            // "avatar/u_large.jpg" give "h/avatar/u_large.jpg".
            if (root.empty() || root.back() != '/') root += '/';
            (*held)(root + uploaded);
        },
        [held](const std::string&, const kit::Error& error) { (*held)(error); });
}

void IWUserInfoEditEngine::editUserInfo(const nlohmann::json& fields, kit::Completion<bool> done) {
    IWUC::sharedInstance().userService()->editUserInfo(
        fields,
        [held = IW::holdCompletion(std::move(done))](bool ok, std::optional<kit::Error> error) {
            // A reported error is passed on even when ok is true.
            if (error) return (*held)(*error);
            (*held)(ok);
        });
}
