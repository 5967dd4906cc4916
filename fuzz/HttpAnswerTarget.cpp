#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "kit/base/Json.h"
#include "kit/base/Model.h"
#include "kit/net/JsonAnswer.h"
#include "net/IWRespJorvShowDetail.h"
#include "net/IWRespJorvShowRecommendList.h"

namespace jvfuzz {

// The first byte picks the road (nulls kept or removed); the rest is the body of a 200 answer.
int httpAnswer(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool removesNulls = data[0] & 1;
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    kit::HttpResult result = kit::JsonAnswer::read(200, body, removesNulls);
    // An answer or an error, never both, never neither unless the body was blank.
    if (result.answer && result.error) std::abort();
    if (!result.answer) return 0;
    if (!result.answer->is_object() && !result.answer->is_array()) std::abort();
    // Everything an answer goes through next: models, their dictionary form, printing.
    if (auto list = kit::fromJson<IWRespJorvShowRecommendList>(*result.answer))
        (void)kit::jsonText(kit::toJson(*list));
    if (auto detail = kit::fromJson<IWRespJorvShowDetail>(*result.answer)) {
        (void)kit::jsonText(kit::toJson(*detail));
        detail->setAvinfoWithNSString(body);
    }
    nlohmann::json copy = *result.answer;
    if (copy != *result.answer) std::abort();
    return 0;
}

}  // namespace jvfuzz
