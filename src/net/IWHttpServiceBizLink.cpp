// The relation-link group of IWHttpService: whether a like or a collection exists.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::linkBizCheck(int64_t bizLinkId, FlagCompletion done) {
    return postFlag("uc/user/link/link_biz_check", {{"biz_link_id", bizLinkId}}, std::move(done));
}
