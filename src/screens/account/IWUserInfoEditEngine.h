#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/base/Completion.h"
#include "kit/image/Image.h"
#include "records/IWUser.h"

// What the profile screen asks of the account and the object store: the signed-in user, a new
// avatar uploaded, and the profile's fields saved. Main thread only.
class IWUserInfoEditEngine {
public:
    // The signed-in user, nullptr when nobody is; may fetch the user, blocking.
    std::shared_ptr<IWUser> user() const;
    // The image uploaded to the public bucket under "avatar/<unique part>_large.jpg"; the
    // avatar's address on the primary media host.
    void uploadAvatar(const kit::Image& avatar, kit::Completion<std::string> done);
    // Whether the user centre took the fields (nick_name, avatar_large, address_normal, gender).
    void editUserInfo(const nlohmann::json& fields, kit::Completion<bool> done);
};
