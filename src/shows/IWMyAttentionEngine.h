#pragma once
#include <cstdint>

#include "net/IWRespAttentionUserList.h"
#include "shows/IWMyListEngine.h"

// The followed users' list and its one action: unfollowing a user.
class IWMyAttentionEngine : public IWMyListEngine<IWRespAttentionUserList> {
public:
    IWMyAttentionEngine() : IWMyListEngine(&IWHttpService::getAttentionUserList) {}

    // Whether the server stopped the follow.
    void unAttentionUser(int64_t userId, kit::Completion<bool> done) {
        IWHttpService::sharedInstance().unAttentionUser(userId, flagAnswer(std::move(done)));
    }
};
