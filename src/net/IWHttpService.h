#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/base/Singleton.h"
#include "kit/net/HttpTask.h"
#include "net/IWRespAttentionUserList.h"
#include "net/IWRespBkMusicList.h"
#include "net/IWRespJorvShowDetail.h"
#include "net/IWRespJorvShowList.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "net/IWRespMyJorvShowCollectList.h"
#include "net/IWRespMyJorvShowList.h"
#include "net/IWRespScenicAreaList.h"
#include "net/IWRespScenicByGeo.h"
#include "net/IWRespTravelsDetail.h"
#include "net/IWRespType1CommentList.h"
#include "net/IWRespUserInfo.h"

// The application API: one operation per endpoint, all over one request road. The road copies
// the caller's parameters, adds the account's "access_token" (and "uid" while somebody is signed
// in), posts the form through IWHTTPClient and checks the answer's "server_status" ("200", as
// text or number, is success). Failures are errors in domain "cn.jorvista": the server's status
// as code and its "server_error" as description; an answer that is not a JSON object is code 500
// "非法返回数据!"; transport failures pass the HTTP layer's error on.
//
// Every operation is called on the main thread; adding the account's token may block it (token
// renewal, user fetch). Completions run on the main loop. Each operation returns the request's
// task, whose cancel() keeps the completion from running; a caller that may go before the answer
// wraps its completion in kit::whileAlive. Identifiers are exact 64-bit integers throughout.
class IWHttpService {
public:
    static constexpr const char* kErrorDomain = "cn.jorvista";
    static constexpr int64_t kFailedIdentifier = std::numeric_limits<int64_t>::min();

    using Parameters = nlohmann::json;  // a JSON object of texts, numbers and flags
    using Task = std::shared_ptr<kit::HttpTask>;

    using AnswerCompletion =
        std::function<void(std::optional<nlohmann::json> answer, std::optional<kit::Error> error)>;
    template <class M>
    using ModelCompletion =
        std::function<void(std::optional<M> model, std::optional<kit::Error> error)>;
    using FlagCompletion = std::function<void(bool flag, std::optional<kit::Error> error)>;
    using IdentifierCompletion =
        std::function<void(int64_t identifier, std::optional<kit::Error> error)>;
    using TextCompletion =
        std::function<void(std::optional<std::string> text, std::optional<kit::Error> error)>;

    static IWHttpService& sharedInstance();
    IWHttpService(const IWHttpService&) = delete;
    IWHttpService& operator=(const IWHttpService&) = delete;

    // The road.
    Task post(const std::string& path, const Parameters& parameters, AnswerCompletion done);
    // Blocking, for the one operation that must wait; the answer when its status is "200", else
    // the error. A failed or refused request gives the error post() gives for the same answer,
    // so the cause reaches the caller either way; an empty body gives code 0 and no description
    // on both roads.
    kit::Result<nlohmann::json> syncPost(const std::string& path, const Parameters& parameters);

    // Feed, user and report.
    Task getJorvShowRecommendList(const Parameters& parameters,
                                  ModelCompletion<IWRespJorvShowRecommendList> done);
    Task getUserInfo(int64_t userId, ModelCompletion<IWRespUserInfo> done);
    Task report(const Parameters& parameters, IdentifierCompletion done);  // "report_id"

    // Travels.
    Task getTravelsDetail(int64_t travelsId, ModelCompletion<IWRespTravelsDetail> done);
    Task getFootprint(int64_t showId, ModelCompletion<IWRespTravelsDetail> done);
    Task pubTravels(const Parameters& parameters, IdentifierCompletion done);  // "travels_id"

    // My.
    Task myJorvShowList(ModelCompletion<IWRespMyJorvShowList> done);
    Task myJorvShowCollectList(ModelCompletion<IWRespMyJorvShowCollectList> done);

    // Scenic.
    Task getScenicByGeo(const Parameters& parameters, ModelCompletion<IWRespScenicByGeo> done);

    // JorvShow.
    Task getJorvShowList(const Parameters& parameters, ModelCompletion<IWRespJorvShowList> done);
    Task getJorvShowDetail(int64_t showId, ModelCompletion<IWRespJorvShowDetail> done);
    Task getScenicAreaList(const std::string& keyword, ModelCompletion<IWRespScenicAreaList> done);
    Task pubJorvShow(const Parameters& parameters, IdentifierCompletion done);  // "show_id"
    Task likeJorvShow(int64_t showId, FlagCompletion done);
    Task unLikeJorvShow(int64_t showId, FlagCompletion done);
    Task collectJorvShow(int64_t showId, FlagCompletion done);
    Task unCollectJorvShow(int64_t showId, FlagCompletion done);
    // "show_id" as the decimal identifiers joined with "," ("3,17,42").
    Task unCollectJorvShows(const std::vector<int64_t>& showIds, FlagCompletion done);
    Task getBkMusicList(ModelCompletion<IWRespBkMusicList> done);

    // Cmnt.
    Task getType1CommentList(const Parameters& parameters,
                             ModelCompletion<IWRespType1CommentList> done);
    Task comment(const Parameters& parameters, IdentifierCompletion done);  // "cmnt_id"
    Task commentUserful(int64_t cmntId, FlagCompletion done);

    // Qiniu.
    Task getUploadToken(const Parameters& parameters, TextCompletion done);  // "uptoken"
    Task getPrivateDownUrl(const std::string& url, TextCompletion done);     // "url"
    // Blocking: the signed address, or why there is none.
    kit::Result<std::string> getPrivateDownUrl(const std::string& url);

    // Attention.
    Task attentionUser(int64_t followedId, FlagCompletion done);
    Task unAttentionUser(int64_t followedId, FlagCompletion done);
    Task attentionUserCheck(int64_t followedId, FlagCompletion done);
    Task getAttentionUserList(ModelCompletion<IWRespAttentionUserList> done);

    // BizLink.
    Task linkBizCheck(int64_t bizLinkId, FlagCompletion done);

    // How the result kinds read a success answer; exposed for the operations' own tests.
    static bool flagValue(const nlohmann::json& answer);                            // "status"
    static int64_t identifierValue(const nlohmann::json& answer, const char* key);  // 0 if missing
    // The text under key, or the failure (code 500) when it is missing, null or not text.
    static kit::Result<std::string> textValue(const nlohmann::json& answer, const char* key);
    // The road's reading of an answer: nullopt when it is a success.
    static std::optional<kit::Error> answerError(const std::optional<nlohmann::json>& answer);

private:
    friend class kit::Singleton<IWHttpService>;
    IWHttpService() = default;

    // The caller's parameters with the account's token and, when signed in, its uid.
    static nlohmann::json completed(const Parameters& parameters);

    template <class M>
    Task postModel(const std::string& path, const Parameters& parameters, ModelCompletion<M> done) {
        return post(path, parameters,
                    [done = std::move(done)](std::optional<nlohmann::json> answer,
                                             std::optional<kit::Error> error) {
                        if (!done) return;
                        if (error) return done(std::nullopt, error);
                        auto model = M::fromDictionary(*answer);
                        if (!model) return done(std::nullopt, model.error());
                        done(std::move(*model), std::nullopt);
                    });
    }
    Task postFlag(const std::string& path, const Parameters& parameters, FlagCompletion done);
    Task postIdentifier(const std::string& path, const Parameters& parameters, const char* key,
                        IdentifierCompletion done);
    Task postText(const std::string& path, const Parameters& parameters, const char* key,
                  TextCompletion done);
};
