#include "shows/IWCommentListEngine.h"

#include "net/IWHttpService.h"

void IWCommentListEngine::loadCmntList(bool refresh, LoadCompletion done) {
    IWHttpService::sharedInstance().getType1CommentList(
        {{"cmnt_link_id", cmntLinkId_}, {"page", refresh ? 0 : page_}, {"page_size", kPageSize}},
        [self = shared_from_this(), refresh, done = std::move(done)](
            std::optional<IWRespType1CommentList> model, std::optional<kit::Error> error) {
            if (error) {
                if (done) done(false, false, error);
                return;
            }
            if (refresh) self->cmntList_.clear();
            size_t count = 0;
            if (model && model->list) {
                count = model->list->size();
                for (const auto& comment : *model->list)
                    self->cmntList_.push_back(std::make_shared<IWCommentListDetailModel>(
                        IWCommentListDetailModel::fromComment(comment)));
            }
            self->page_ = refresh ? 1 : self->page_ + 1;
            if (done) done(true, count != static_cast<size_t>(kPageSize), std::nullopt);
        });
}
