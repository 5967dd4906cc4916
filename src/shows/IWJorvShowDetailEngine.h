#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/IWNewestAnswer.h"
#include "kit/base/Completion.h"
#include "kit/base/Error.h"
#include "kit/base/Url.h"
#include "net/IWRespJorvShowDetail.h"
#include "net/IWRespJorvShowList.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "net/IWRespType1CommentList.h"
#include "net/IWRespUserInfo.h"

// One related show: a row of the show's scenic area or a row of the recommended list that tops
// the list up. The two kinds carry their covers under different keys.
using IWJorvShowDetailRecommendRow =
    std::variant<IWRespJorvShowListDetail, IWRespJorvShowRecommendListDetail>;

// The data behind one show detail screen, and the screen's server calls: the show, its first
// comments, related shows, the uploader and the signed-in user's follow, like and collect
// states, and the actions on them. Everything but the detail load reads the stored show, so it
// is meaningful once the detail has arrived; before that an operation sends nothing and reports
// a failure. Main thread only; completions run on the main loop, once each. A load in flight
// keeps the engine alive until its answer has been applied. The loads store what they read and
// report only whether they could; the caller reads the fields.
//
// A read of a relation (follow, like, collect) is applied only when nothing newer holds that
// relation: no tap on it since the read went out, no later read of it, and the same account
// still signed in. Otherwise its answer is dropped without a call, so an answer that was on its
// way while the user tapped does not put the old state back.
class IWJorvShowDetailEngine : public std::enable_shared_from_this<IWJorvShowDetailEngine> {
public:
    using Done = kit::Completion<void>;
    // The status flag the server answers a follow, collect or like with.
    using FlagDone = kit::Completion<bool>;
    // Told each time an answer has changed the fields; runs as often as answers are applied.
    using Changed = std::function<void()>;
    // The signed-in user's relations to the show and its uploader.
    enum class Relation { follow, like, collect };

    static constexpr int64_t kCommentPageSize = 5;
    static constexpr int64_t kRecommendCount = 8;
    static constexpr double kDefaultAspectRatio = 0.75;
    static constexpr const char* kReportBizCode = "jv_jorv_show";

    explicit IWJorvShowDetailEngine(int64_t showId) : showId_(showId) {}
    static std::shared_ptr<IWJorvShowDetailEngine> initWithShowId(int64_t showId) {
        return std::make_shared<IWJorvShowDetailEngine>(showId);
    }

    int64_t showId() const { return showId_; }
    void setShowId(int64_t showId) { showId_ = showId; }
    const std::optional<IWRespJorvShowDetail>& jorvShowDetail() const { return jorvShowDetail_; }
    const std::optional<IWRespType1CommentList>& cmntList() const { return cmntList_; }
    const std::optional<std::vector<IWJorvShowDetailRecommendRow>>& recommendList() const {
        return recommendList_;
    }
    const std::optional<IWRespUserInfo>& userInfo() const { return userInfo_; }
    bool userAttentioned() const { return userAttentioned_; }
    bool showLiked() const { return showLiked_; }
    bool showCollected() const { return showCollected_; }
    // The loaded show's video address, signed when its bucket is private; may wait for the
    // signature. None without a loaded show, a video or a signature.
    std::optional<kit::Url> videoUrl() const;

    // The show; a failure keeps the one stored before.
    void getJorvShowDetail(Done done);
    // Height over width of the video from the show's media description; 0.75 when it cannot be
    // read or does not give a finite positive ratio (a screen sizes its video area by it).
    double getAVAspectRatio() const;
    // The first comments; a failure leaves none.
    void getJorvShowCmnt(Done done);
    // Up to 8 shows of the same scenic area, topped up from the recommended list when fewer.
    // A failed scenic request keeps the previous list; a failed top-up keeps the scenic rows.
    void getJorvShowRecommend(Done done);
    // The uploader's profile, and for a signed-in user whether they follow the uploader and have
    // liked and collected the show. changed runs once per applied answer (up to four times); the
    // caller reads the fields again each time.
    void getUserAboutInfo(Changed changed);
    // The reads of one relation, applied or dropped: what a test waits for.
    const IWNewestAnswer& relationReads(Relation relation) const {
        return relationReads_[static_cast<size_t>(relation)];
    }

    // The actions set their state at once and do not set it back when the request fails.
    void attentionUser(bool follow, FlagDone done);
    void collectJorvShow(bool collect, FlagDone done);
    void likeJorvShow(bool like, FlagDone done);  // also moves count_like by one
    void report(int64_t reportType, Done done);
    void cmnt(const std::string& text, Done done);

    // What an operation reports when the show has not arrived yet.
    static kit::Error showNotLoadedError();

private:
    // The show, or nullptr after handing done the failure.
    template <class T>
    const IWRespJorvShowDetail* requireShow(kit::Completion<T>& done) const;
    // Sends the read of one relation; its answer sets flag unless something newer holds it.
    template <class Send>
    void readRelation(Relation relation, bool IWJorvShowDetailEngine::*flag, const Changed& changed,
                      Send send);
    // The user's own change of a relation, which outdates the reads of it still on their way.
    void setRelation(Relation relation, bool IWJorvShowDetailEngine::*flag, bool value);

    int64_t showId_ = 0;
    std::optional<IWRespJorvShowDetail> jorvShowDetail_;
    std::optional<IWRespType1CommentList> cmntList_;
    std::optional<std::vector<IWJorvShowDetailRecommendRow>> recommendList_;
    std::optional<IWRespUserInfo> userInfo_;
    bool userAttentioned_ = false;
    bool showLiked_ = false;
    bool showCollected_ = false;
    std::array<IWNewestAnswer, 3> relationReads_;
};
