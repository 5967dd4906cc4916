/*
 * Sends user-centre requests as JSON forms and turns each answer into either the answer object or
 * an error in the IWUCError domain. Both posts follow the same steps. They normalise the
 * parameters, merge in the current token when asked, and post on a fresh client. They then sort
 * the answer into transport error, unreadable answer, success or refusal.
 */
#include "account/IWBaseUcService.h"

#include "account/IWUC.h"
#include "account/IWUCError.h"
#include "kit/net/HttpClient.h"
#include "kit/net/NetError.h"
#include "kit/runtime/MainThread.h"

namespace {

// Parameters that are not a JSON object (null, an array, a string) are replaced by an empty
// object, so a caller's array is dropped rather than merged.
nlohmann::json asParameters(const nlohmann::json& parameters) {
    return parameters.is_object() ? parameters : nlohmann::json::object();
}

kit::Error refusal(const nlohmann::json& answer, bool prefersDescription) {
    // An object without a readable status is still the server's own refusal (an OAuth error
    // answer, say): its status reads as 0 and its text is kept.
    const int64_t code = IWUCError::status(answer).value_or(0);
    std::optional<std::string> text;
    // When both texts are present, error_description wins only with prefersDescription. With
    // neither present, the message is empty.
    if (prefersDescription) text = IWUCError::text(answer, "error_description");
    if (!text) text = IWUCError::text(answer, "server_error");
    return kit::Error{IWUCError::kDomain, code, text.value_or("")};
}

}  // namespace

// A null configuration is replaced by a default-built one, so config_ is never null.
IWBaseUcService::IWBaseUcService(std::shared_ptr<IWUCConfig> config)
    : config_(config ? std::move(config) : std::make_shared<IWUCConfig>()) {}

nlohmann::json IWBaseUcService::tokenParameters(const nlohmann::json& parameters) {
    nlohmann::json out = asParameters(parameters);
    auto token = IWUC::sharedInstance().accessToken();
    if (token && token->accessToken) {
        out["access_token"] = *token->accessToken;
        // The uid is written only if the stored token has one; otherwise any uid the caller passed
        // stays.
        if (token->uid) out["uid"] = *token->uid;
    }
    return out;
}

void IWBaseUcService::post(const std::string& path, const nlohmann::json& parameters,
                           bool needToken, PostCompletion done) const {
    KIT_ASSERT_MAIN_THREAD();
    nlohmann::json fields = needToken ? tokenParameters(parameters) : asParameters(parameters);
    kit::HttpClient client({config_->oauthHost(), /*removesNullValues=*/false});
    client.post(path, fields,
                [done = std::move(done)](std::optional<nlohmann::json> answer,
                                         std::optional<kit::Error> error) {
                    if (!done) return;
                    // The order matters. A transport error is reported before the answer is looked
                    // at, then a non-object answer. Only an object reaches isSuccess or refusal.
                    if (error) return done(std::nullopt, std::move(error));
                    if (!answer || !answer->is_object())
                        return done(std::nullopt, IWUCError::client(IWUCError::kInvalidAnswer));
                    if (IWUCError::isSuccess(*answer)) return done(std::move(answer), std::nullopt);
                    done(std::nullopt, refusal(*answer, /*prefersDescription=*/true));
                });
}

kit::Result<nlohmann::json> IWBaseUcService::syncPost(const std::string& path,
                                                      const nlohmann::json& parameters,
                                                      bool needToken) const {
    nlohmann::json fields = needToken ? tokenParameters(parameters) : asParameters(parameters);
    kit::HttpClient client({config_->ucHost(), /*removesNullValues=*/false});
    auto result = client.postBlocking(path, fields);
    // A request that could not be built keeps its own error. This check must come before the
    // catch-all below, which would turn it into kInvalidAnswer.
    if (!result && kit::NetError::isRequestBuildFailure(result.error())) return result.error();
    // Any other failure is, to the caller, an answer that could not be read.
    if (!result || !result->answer || !result->answer->is_object())
        return IWUCError::client(IWUCError::kInvalidAnswer);
    if (IWUCError::isSuccess(*result->answer)) return std::move(*result->answer);
    return refusal(*result->answer, /*prefersDescription=*/false);
}
