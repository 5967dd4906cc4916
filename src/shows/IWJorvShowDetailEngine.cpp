/*
 * Loads one show's detail and what hangs off it. getJorvShowDetail must succeed first, since every
 * other load and action reads the stored show; otherwise requireShow answers with a not-loaded
 * error posted to the main run loop. Comments, recommendations and the uploader's info are stored
 * for the screen to read, while follow, like and collect are kept as flags that a tap sets at
 * once. Reads of those flags carry tickets, so a read that returns after a tap, or after a newer
 * read, is dropped. Answers pass through IWEngineAnswer before they reach the caller.
 */
#include "shows/IWJorvShowDetailEngine.h"

#include <cmath>
#include <utility>

#include "account/IWUC.h"
#include "kit/base/ModelValue.h"
#include "kit/runtime/RunLoop.h"
#include "net/IWHttpService.h"
#include "objectstore/IWQiniuManager.h"
#include "shows/IWEngineAnswer.h"

namespace {

// A number or numeric text of a stream's side, in single precision as the ratio is computed.
std::optional<float> side(const nlohmann::json& stream, const char* key) {
    // A missing or null side, or one of another JSON type, gives nothing, so the ratio falls back
    // to its default.
    auto it = stream.find(key);
    if (it == stream.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) return it->get<float>();
    if (it->is_string()) {
        // Text that is not a number reads as 0, which the ratio's guard turns away.
        auto value = kit::modelvalue::floating(*it);
        return static_cast<float>(value.value_or(0));
    }
    return std::nullopt;
}

constexpr const char* kNoShowText = "返回数据中没有这个作品";

IWHttpService::FlagCompletion flagAnswer(kit::Completion<bool> done) {
    return [done = IWEngineAnswer<bool>(std::move(done))](bool status,
                                                          std::optional<kit::Error> error) {
        // An error wins over the status; without an error, the answer is the service's flag.
        done(error ? kit::Result<bool>(*error) : kit::Result<bool>(status));
    };
}

// The report's and the comment's new identifiers are of no use to the screen.
IWHttpService::IdentifierCompletion identifierDropped(kit::Completion<void> done) {
    return
        [done = IWEngineAnswer<void>(std::move(done))](int64_t, std::optional<kit::Error> error) {
            done(error ? kit::Result<void>(*error) : kit::Result<void>());
        };
}

}  // namespace

kit::Error IWJorvShowDetailEngine::showNotLoadedError() {
    // Uses the service's own domain and code 500, the same as the error for an answer with no
    // show.
    return {IWHttpService::kErrorDomain, 500, "作品信息尚未加载，请稍后再试"};
}

template <class T>
const IWRespJorvShowDetail* IWJorvShowDetailEngine::requireShow(kit::Completion<T>& done) const {
    // The stored show is replaced only by a later successful load.
    if (jorvShowDetail_) return &*jorvShowDetail_;
    // The error is posted rather than given at once, so the caller hears back only after its call
    // has returned; done has been moved out, so a caller that gets nullptr must return without
    // using it.
    kit::RunLoop::main().post(
        [done = std::move(done).share()] { done(kit::Result<T>(showNotLoadedError())); });
    return nullptr;
}

void IWJorvShowDetailEngine::getJorvShowDetail(Done done) {
    IWHttpService::sharedInstance().getJorvShowDetail(
        showId_, [self = shared_from_this(), done = IWEngineAnswer<void>(std::move(done))](
                     std::optional<IWRespJorvShowDetail> model, std::optional<kit::Error> error) {
            // Every later load reads the show's identifiers: an answer without one is no show.
            if (!error && (!model || !model->show_id))
                error = kit::Error{IWHttpService::kErrorDomain, 500, kNoShowText};
            // On failure, any show already stored stays.
            if (error) return done(*error);
            self->jorvShowDetail_ = std::move(model);
            done({});
        });
}

double IWJorvShowDetailEngine::getAVAspectRatio() const {
    if (!jorvShowDetail_ || !jorvShowDetail_->avinfo) return kDefaultAspectRatio;
    const auto& avinfo = *jorvShowDetail_->avinfo;
    auto streams = avinfo.find("streams");
    if (streams == avinfo.end() || !streams->second.is_array() || streams->second.empty())
        return kDefaultAspectRatio;
    const auto& first = streams->second.front();
    if (!first.is_object()) return kDefaultAspectRatio;
    auto width = side(first, "width");
    auto height = side(first, "height");
    if (!width || !height) return kDefaultAspectRatio;
    // Height over width: a 1280 by 720 stream gives 0.5625.
    const float ratio = *height / *width;
    // A zero side or a broken description gives no usable shape; the screen would size its video
    // area by an unbounded or empty height.
    if (!std::isfinite(ratio) || !(ratio > 0)) return kDefaultAspectRatio;
    return static_cast<double>(ratio);
}

void IWJorvShowDetailEngine::getJorvShowCmnt(Done done) {
    const auto* show = requireShow(done);
    if (!show) return;
    // Only the first page of comments, kCommentPageSize of them, is asked for.
    IWHttpService::sharedInstance().getType1CommentList(
        {{"cmnt_link_id", show->cmnt_link_id.value_or(0)},
         {"page", 0},
         {"page_size", kCommentPageSize}},
        [self = shared_from_this(), done = IWEngineAnswer<void>(std::move(done))](
            std::optional<IWRespType1CommentList> model, std::optional<kit::Error> error) {
            // A failed read clears the stored comments rather than keeping the old ones.
            self->cmntList_ = error ? std::nullopt : std::move(model);
            done(error ? kit::Result<void>(*error) : kit::Result<void>());
        });
}

void IWJorvShowDetailEngine::getJorvShowRecommend(Done done) {
    const auto* show = requireShow(done);
    if (!show) return;
    auto& service = IWHttpService::sharedInstance();
    // Shows of the same scenic area come first (type 1, without comments); the general recommended
    // list only tops them up.
    service.getJorvShowList(
        {{"page", 0},
         {"page_size", kRecommendCount},
         {"scenic_id", show->scenic_id.value_or(0)},
         {"type", 1},
         {"comment_size", 0}},
        [self = shared_from_this(), done = IWEngineAnswer<void>(std::move(done))](
            std::optional<IWRespJorvShowList> model, std::optional<kit::Error> error) {
            if (error) return done(*error);
            std::vector<IWJorvShowDetailRecommendRow> rows;
            if (model && model->list)
                for (auto& row : *model->list)
                    rows.emplace_back(std::move(row));
            const auto scenicCount = static_cast<int64_t>(rows.size());
            self->recommendList_ = std::move(rows);
            // The second request asks for the remainder: an area giving two fewer than
            // kRecommendCount leads to a request for two.
            if (scenicCount >= kRecommendCount) return done({});
            IWHttpService::sharedInstance().getJorvShowRecommendList(
                {{"page", 0}, {"page_size", kRecommendCount - scenicCount}},
                [self, done](std::optional<IWRespJorvShowRecommendList> top,
                             std::optional<kit::Error> topError) {
                    // The area's rows are kept even if the top-up fails; done then carries the
                    // top-up's error.
                    if (!self->recommendList_) self->recommendList_.emplace();
                    if (!topError && top && top->list)
                        for (auto& row : *top->list)
                            self->recommendList_->emplace_back(row);
                    done(topError ? kit::Result<void>(*topError) : kit::Result<void>());
                });
        });
}

void IWJorvShowDetailEngine::getUserAboutInfo(Changed changed) {
    if (!jorvShowDetail_) {
        // Without a show, changed, if set, is still called once, later on the main run loop, so
        // the screen can redraw.
        kit::RunLoop::main().post([changed] {
            if (changed) changed();
        });
        return;
    }
    const auto& show = *jorvShowDetail_;
    // The uploader is taken from the show's id field.
    const int64_t uploader = show.id.value_or(0);
    auto& service = IWHttpService::sharedInstance();
    auto self = shared_from_this();
    service.getUserInfo(uploader, [self, changed](std::optional<IWRespUserInfo> model,
                                                  std::optional<kit::Error> error) {
        // A failed read clears the stored user info.
        self->userInfo_ = error ? std::nullopt : std::move(model);
        if (changed) changed();
    });
    // The read may block while the account renews its token or fetches the user.
    if (!IWUC::sharedInstance().user()) return;
    using Flag = IWHttpService::FlagCompletion;
    // readRelation calls send before it returns, so the references these lambdas capture are read
    // only during this call.
    readRelation(Relation::follow, &IWJorvShowDetailEngine::userAttentioned_, changed,
                 [&](Flag done) { service.attentionUserCheck(uploader, std::move(done)); });
    readRelation(Relation::like, &IWJorvShowDetailEngine::showLiked_, changed, [&](Flag done) {
        service.linkBizCheck(show.like_biz_link_id.value_or(0), std::move(done));
    });
    readRelation(Relation::collect, &IWJorvShowDetailEngine::showCollected_, changed,
                 [&](Flag done) {
                     service.linkBizCheck(show.collect_biz_link_id.value_or(0), std::move(done));
                 });
}

template <class Send>
void IWJorvShowDetailEngine::readRelation(Relation relation, bool IWJorvShowDetailEngine::*flag,
                                          const Changed& changed, Send send) {
    const auto index = static_cast<size_t>(relation);
    // The ticket is taken before the request goes out, so a setRelation or a newer ask in between
    // makes take fail.
    send([self = shared_from_this(), changed, flag, index, ticket = relationReads_[index].ask()](
             bool status, std::optional<kit::Error> error) {
        // A tap since the read went out, a newer read, or another account holds the state now.
        if (!self->relationReads_[index].take(ticket)) return;
        (*self).*flag = !error && status;
        if (changed) changed();
    });
}

void IWJorvShowDetailEngine::setRelation(Relation relation, bool IWJorvShowDetailEngine::*flag,
                                         bool value) {
    // The flag changes at once, before any request; superseding the pending read keeps its late
    // answer from undoing the tap.
    this->*flag = value;
    relationReads_[static_cast<size_t>(relation)].supersede();
}

void IWJorvShowDetailEngine::attentionUser(bool follow, FlagDone done) {
    const auto* show = requireShow(done);
    if (!show) return;
    // The flag is set before the request goes out, and the screen hears of a failure only through
    // done.
    setRelation(Relation::follow, &IWJorvShowDetailEngine::userAttentioned_, follow);
    auto& service = IWHttpService::sharedInstance();
    const int64_t uploader = show->id.value_or(0);
    if (follow)
        service.attentionUser(uploader, flagAnswer(std::move(done)));
    else
        service.unAttentionUser(uploader, flagAnswer(std::move(done)));
}

void IWJorvShowDetailEngine::collectJorvShow(bool collect, FlagDone done) {
    const auto* show = requireShow(done);
    if (!show) return;
    setRelation(Relation::collect, &IWJorvShowDetailEngine::showCollected_, collect);
    auto& service = IWHttpService::sharedInstance();
    const int64_t id = show->show_id.value_or(0);
    if (collect)
        service.collectJorvShow(id, flagAnswer(std::move(done)));
    else
        service.unCollectJorvShow(id, flagAnswer(std::move(done)));
}

void IWJorvShowDetailEngine::likeJorvShow(bool like, FlagDone done) {
    if (!requireShow(done)) return;
    auto& show = *jorvShowDetail_;
    setRelation(Relation::like, &IWJorvShowDetailEngine::showLiked_, like);
    // A missing count counts as 0, so liking gives 1 and unliking gives -1.
    show.count_like = show.count_like.value_or(0) + (like ? 1 : -1);
    auto& service = IWHttpService::sharedInstance();
    const int64_t id = show.show_id.value_or(0);
    if (like)
        service.likeJorvShow(id, flagAnswer(std::move(done)));
    else
        service.unLikeJorvShow(id, flagAnswer(std::move(done)));
}

void IWJorvShowDetailEngine::report(int64_t reportType, Done done) {
    const auto* show = requireShow(done);
    if (!show) return;
    // The show is reported under kReportBizCode with the type the caller chose.
    IWHttpService::sharedInstance().report({{"biz_id", show->show_id.value_or(0)},
                                            {"biz_code", kReportBizCode},
                                            {"report_type", reportType}},
                                           identifierDropped(std::move(done)));
}

void IWJorvShowDetailEngine::cmnt(const std::string& text, Done done) {
    const auto* show = requireShow(done);
    if (!show) return;
    // The stored comment list is not changed; getJorvShowCmnt must run again for the new comment
    // to appear in it.
    IWHttpService::sharedInstance().comment(
        {{"cmnt_link_id", show->cmnt_link_id.value_or(0)}, {"comment", text}},
        identifierDropped(std::move(done)));
}

std::optional<kit::Url> IWJorvShowDetailEngine::videoUrl() const {
    // Nothing until the show has loaded.
    if (!jorvShowDetail_) return std::nullopt;
    return IWQiniuManager::sharedInstance().getVideoUrl(jorvShowDetail_->video);
}
