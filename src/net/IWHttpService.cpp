/*
 * Runs every endpoint through one road: completed() stamps the account's credentials onto a copy
 * of the parameters, IWHTTPClient posts it, and answerError() either lets a success answer through
 * or turns it into an error. postFlag, postIdentifier and postText wrap post() and read one value
 * from the answer with flagValue, identifierValue or textValue. The helpers in the anonymous
 * namespace read the server's loosely typed numbers and texts the same way everywhere, clamping
 * rather than failing.
 */
#include "net/IWHttpService.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "account/IWUC.h"
#include "kit/base/Singleton.h"
#include "kit/base/Try.h"
#include "kit/runtime/MainThread.h"
#include "net/IWHTTPClient.h"

using nlohmann::json;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A text read as an integer the way the server's texts have always been read: leading spaces,
// a sign, then digits up to the first other character; out of range clamps.
int64_t integerOfText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so that the most negative value fits.
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Stops before value*10-digit would pass kMin. For "9223372036854775808", value is
        // -922337203685477580 before the last digit, which equals (kMin+8)/10, so the step runs
        // and gives exactly kMin.
        if (value < (kMin + digit) / 10) return negative ? kMin : kMax;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // Only kMin has no positive counterpart, so the trace above becomes kMax.
    return value == kMin ? kMax : -value;
}

int64_t integerOf(const json& value) {
    // nlohmann counts unsigned numbers as integers too; they are excluded here and clamped below
    // instead of wrapping.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isnan(d)) return 0;
        // Values beyond the int64 range clamp before the cast; other values are cut toward zero,
        // so 2.9 gives 2 and -2.9 gives -2.
        if (d >= 9223372036854775807.0) return kMax;
        if (d <= -9223372036854775808.0) return kMin;
        return static_cast<int64_t>(d);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return integerOfText(value.get<std::string>());
    return 0;
}

// A text read as a flag: "YES", "true" and numbers other than zero ("1", "01", "-2") count.
bool flagOfText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // The sign is skipped without effect, so "-2" is set; leading zeros are skipped, so "00" is
    // unset.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

bool isSuccessStatus(const json& status) {
    // Only the exact text "200" passes; " 200" and "200.0" do not.
    if (status.is_string()) return status.get<std::string>() == "200";
    if (status.is_number_integer()) return integerOf(status) == 200;
    if (status.is_number_float()) return status.get<double>() == 200.0;
    return false;
}

}  // namespace

IWHttpService& IWHttpService::sharedInstance() {
    return kit::Singleton<IWHttpService>::instance();
}

json IWHttpService::completed(const Parameters& parameters) {
    // Anything but an object is replaced by an empty object, so only the credentials are sent.
    json out = parameters.is_object() ? parameters : json::object();
    IWUC& account = IWUC::sharedInstance();
    auto token = account.accessToken();
    if (token && token->accessToken) {
        out["access_token"] = *token->accessToken;
    } else {
        // Erased so that a caller's own "access_token" does not go out once the account has none.
        out.erase("access_token");
    }
    // "uid" is set or erased only while a user is present; otherwise a caller's "uid" passes
    // through unchanged.
    if (account.user()) {
        if (token && token->uid) {
            out["uid"] = *token->uid;
        } else {
            out.erase("uid");
        }
    }
    return out;
}

std::optional<kit::Error> IWHttpService::answerError(const std::optional<json>& answer) {
    // No answer at all gives code 0 and an empty description.
    if (!answer) return kit::Error{kErrorDomain, 0, ""};
    if (!answer->is_object()) return kit::Error{kErrorDomain, 500, "非法返回数据!"};
    auto status = answer->find("server_status");
    if (status != answer->end() && isSuccessStatus(*status)) return std::nullopt;
    // The code is the status read as an integer, so "404" gives 404, or 0 when there is no status;
    // only a text "server_error" gives a description.
    kit::Error error{kErrorDomain, status == answer->end() ? 0 : integerOf(*status), ""};
    auto text = answer->find("server_error");
    if (text != answer->end() && text->is_string()) error.description = text->get<std::string>();
    return error;
}

bool IWHttpService::flagValue(const json& answer) {
    auto status = answer.find("status");
    if (status == answer.end()) return false;
    if (status->is_boolean()) return status->get<bool>();
    // Floats are checked before the general number case because integerOf would cut 0.5 to 0; here
    // 0.5 counts as set.
    if (status->is_number_float()) return status->get<double>() != 0;
    if (status->is_number()) return integerOf(*status) != 0;
    if (status->is_string()) return flagOfText(status->get<std::string>());
    return false;
}

int64_t IWHttpService::identifierValue(const json& answer, const char* key) {
    auto value = answer.find(key);
    return value == answer.end() ? 0 : integerOf(*value);
}

kit::Result<std::string> IWHttpService::textValue(const json& answer, const char* key) {
    auto value = answer.find(key);
    if (value != answer.end() && value->is_string()) return value->get<std::string>();
    // A null or a number fails here just as a missing key does.
    return kit::Error{kErrorDomain, 500, std::string("返回数据缺少有效的") + key};
}

IWHttpService::Task IWHttpService::post(const std::string& path, const Parameters& parameters,
                                        AnswerCompletion done) {
    KIT_ASSERT_MAIN_THREAD();
    return IWHTTPClient::sharedInstance().post(
        path, completed(parameters),
        [done = std::move(done)](std::optional<json> answer, std::optional<kit::Error> error) {
            if (!done) return;
            // Transport errors go first; answerError would make their missing answer a code-0
            // error and lose the cause.
            if (error) return done(std::nullopt, std::move(error));
            if (auto failure = answerError(answer)) return done(std::nullopt, std::move(failure));
            // At this point the answer exists, is an object and has a success status, which the
            // typed wrappers rely on.
            done(std::move(answer), std::nullopt);
        });
}

kit::Result<json> IWHttpService::syncPost(const std::string& path, const Parameters& parameters) {
    // KIT_TRY returns the HTTP layer's error unchanged; an empty body still arrives as nullopt.
    auto answer = KIT_TRY(IWHTTPClient::sharedInstance().syncPost(path, completed(parameters)));
    if (auto failure = answerError(answer)) return *failure;
    return std::move(*answer);
}

IWHttpService::Task IWHttpService::postFlag(const std::string& path, const Parameters& parameters,
                                            FlagCompletion done) {
    return post(
        path, parameters,
        [done = std::move(done)](std::optional<json> answer, std::optional<kit::Error> error) {
            if (!done) return;
            if (error) return done(false, std::move(error));
            // *answer is valid because post() passes an answer only when there is no error.
            done(flagValue(*answer), std::nullopt);
        });
}

IWHttpService::Task IWHttpService::postIdentifier(const std::string& path,
                                                  const Parameters& parameters, const char* key,
                                                  IdentifierCompletion done) {
    return post(
        path, parameters,
        [done = std::move(done), key](std::optional<json> answer, std::optional<kit::Error> error) {
            if (!done) return;
            // kFailedIdentifier marks a failure, apart from the 0 that a success answer without
            // the key gives.
            if (error) return done(kFailedIdentifier, std::move(error));
            done(identifierValue(*answer, key), std::nullopt);
        });
}

IWHttpService::Task IWHttpService::postText(const std::string& path, const Parameters& parameters,
                                            const char* key, TextCompletion done) {
    return post(
        path, parameters,
        [done = std::move(done), key](std::optional<json> answer, std::optional<kit::Error> error) {
            if (!done) return;
            if (error) return done(std::nullopt, std::move(error));
            auto text = textValue(*answer, key);
            // A success answer that lacks a usable text still reaches the caller as an error.
            if (!text) return done(std::nullopt, text.error());
            done(std::move(*text), std::nullopt);
        });
}

IWHttpService::Task IWHttpService::getJorvShowRecommendList(
    const Parameters& parameters, ModelCompletion<IWRespJorvShowRecommendList> done) {
    return postModel("api/jorv/index/get_jorv_show_recommend_list", parameters, std::move(done));
}

IWHttpService::Task IWHttpService::getUserInfo(int64_t userId,
                                               ModelCompletion<IWRespUserInfo> done) {
    return postModel("api/jorv/user/get_user_info", {{"user_id", userId}}, std::move(done));
}

IWHttpService::Task IWHttpService::report(const Parameters& parameters, IdentifierCompletion done) {
    return postIdentifier("api/jorv/other/report", parameters, "report_id", std::move(done));
}
