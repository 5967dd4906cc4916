/*
 * Reads the signed-in user from IWUC and fetches a user's counters from the HTTP service. Each
 * request carries a ticket from answers_, so only an accepted answer reaches the caller.
 */
#include "screens/account/IWUserCenterEngine.h"

#include "account/IWUC.h"
#include "app/IWHeldCompletion.h"
#include "kit/base/WhileAlive.h"
#include "net/IWHttpService.h"

std::shared_ptr<IWUser> IWUserCenterEngine::user() const {
    return IWUC::sharedInstance().user();
}

void IWUserCenterEngine::getUserInfo(int64_t userId, kit::Completion<Counters> done) {
    IWHttpService::sharedInstance().getUserInfo(
        userId,
        kit::whileAlive(this, [ticket = answers_.ask(), held = IW::holdCompletion(std::move(done))](
                                  IWUserCenterEngine& self, std::optional<IWRespUserInfo> info,
                                  std::optional<kit::Error> error) {
            if (!self.answers_.take(ticket)) return;  // late: another user or request
            // An error is passed on as it is. An answer with neither error nor body reports empty
            // Counters, with every count absent.
            if (error) return (*held)(*error);
            if (!info) return (*held)(Counters{});
            (*held)(Counters{info->count_shows, info->count_fans, info->count_attention});
        }));
}
