// The follows group of IWHttpService.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::attentionUser(int64_t followedId, FlagCompletion done) {
    // The answer's "status" becomes the flag, false when it is missing; the id goes out as
    // "followed_id".
    return postFlag("uc/user/attention/attention_user", {{"followed_id", followedId}},
                    std::move(done));
}

IWHttpService::Task IWHttpService::unAttentionUser(int64_t followedId, FlagCompletion done) {
    return postFlag("uc/user/attention/un_attention_user", {{"followed_id", followedId}},
                    std::move(done));
}

IWHttpService::Task IWHttpService::attentionUserCheck(int64_t followedId, FlagCompletion done) {
    // Same request shape as the two calls above; only the path differs.
    return postFlag("uc/user/attention/attention_user_check", {{"followed_id", followedId}},
                    std::move(done));
}

IWHttpService::Task IWHttpService::getAttentionUserList(
    ModelCompletion<IWRespAttentionUserList> done) {
    // An empty object, so the request carries only the token and, when someone is signed in, the
    // uid.
    return postModel("uc/user/attention/get_attention_user_list", nlohmann::json::object(),
                     std::move(done));
}
