// The comments group of IWHttpService.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getType1CommentList(
    const Parameters& parameters, ModelCompletion<IWRespType1CommentList> done) {
    // The parameters go out as given, with the credentials added.
    return postModel("uc/user/cmnt/get_type_1_comment_list", parameters, std::move(done));
}

IWHttpService::Task IWHttpService::comment(const Parameters& parameters,
                                           IdentifierCompletion done) {
    // The new comment's identifier is read from "cmnt_id"; kFailedIdentifier is given on failure.
    return postIdentifier("uc/user/cmnt/comment", parameters, "cmnt_id", std::move(done));
}

IWHttpService::Task IWHttpService::commentUserful(int64_t cmntId, FlagCompletion done) {
    // The comment's id is sent as "cmnt_id" and the answer's "status" is read as the flag.
    return postFlag("uc/user/cmnt/comment_userful", {{"cmnt_id", cmntId}}, std::move(done));
}
