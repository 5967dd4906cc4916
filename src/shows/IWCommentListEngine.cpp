/*
 * Loads a comment link's pages and posts comments through the HTTP service, and keeps this
 * device's useful marks in the local database. loadCmntList wraps each returned row in a shared
 * IWCommentListDetailModel appended to cmntList_, then advances page_. Completions are wrapped in
 * IWEngineAnswer.
 */
#include "shows/IWCommentListEngine.h"

#include "net/IWHttpService.h"
#include "shows/IWEngineAnswer.h"
#include "storage/IWDBService.h"

void IWCommentListEngine::loadCmntList(bool refresh, LoadCompletion done) {
    IWHttpService::sharedInstance().getType1CommentList(
        {{"cmnt_link_id", cmntLinkId_}, {"page", refresh ? 0 : page_}, {"page_size", kPageSize}},
        [self = shared_from_this(), refresh, done = IWEngineAnswer<bool>(std::move(done))](
            std::optional<IWRespType1CommentList> model, std::optional<kit::Error> error) {
            if (error) return done(*error);
            // The old list is cleared only after a successful refresh, so a failed refresh keeps
            // it.
            if (refresh) self->cmntList_.clear();
            size_t count = 0;
            if (model && model->list) {
                count = model->list->size();
                for (const auto& comment : *model->list)
                    self->cmntList_.push_back(std::make_shared<IWCommentListDetailModel>(
                        IWCommentListDetailModel::fromComment(comment)));
            }
            // A refresh has just loaded page 0, so the next page is 1; otherwise the page counts
            // up, for example 1 to 2.
            self->page_ = refresh ? 1 : self->page_ + 1;
            // A missing list counts as 0 rows and ends the list. A full page of 10 reports more
            // even when it is the last.
            done(count != static_cast<size_t>(kPageSize));
        });
}

void IWCommentListEngine::cmnt(const std::string& text, int64_t parentCmntId,
                               kit::Completion<void> done) {
    IWHttpService::Parameters parameters = {{"cmnt_link_id", cmntLinkId_}, {"comment", text}};
    // A parent of 0 means a top-level comment, sent without parent_cmnt_id.
    if (parentCmntId != 0) parameters["parent_cmnt_id"] = parentCmntId;
    IWHttpService::sharedInstance().comment(
        parameters,
        [done = IWEngineAnswer<void>(std::move(done))](int64_t, std::optional<kit::Error> error) {
            done(error ? kit::Result<void>(*error) : kit::Result<void>());
        });
}

bool IWCommentListEngine::isCmntUseful(int64_t cmntId) const {
    return IWDBService::sharedInstance().checkCmntUseful(cmntId);
}

void IWCommentListEngine::markCmntUseful(int64_t cmntId, bool useful, bool sendVote) {
    auto& db = IWDBService::sharedInstance();
    if (!useful) {
        db.delCmntUseful(cmntId);
        return;
    }
    db.insertCmntUseful(cmntId);
    // The server's answer is ignored; only the local mark matters to the row.
    if (sendVote) IWHttpService::sharedInstance().commentUserful(cmntId, [](bool, auto) {});
}
