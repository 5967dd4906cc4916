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
    auto read = kit::JsonAnswer::read(200, body, removesNulls);
    if (!read) return 0;
    // An accepted answer keeps its status and is an object or a list, or none for a blank body.
    if (read->statusCode != 200) std::abort();
    const auto& answer = read->answer;
    if (!answer) {
        if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) std::abort();
        return 0;
    }
    if (!answer->is_object() && !answer->is_array()) std::abort();
    // Everything an answer goes through next: models, their dictionary form, printing.
    if (auto list = kit::fromJson<IWRespJorvShowRecommendList>(*answer))
        (void)kit::jsonText(kit::toJson(*list));
    if (auto detail = kit::fromJson<IWRespJorvShowDetail>(*answer)) {
        (void)kit::jsonText(kit::toJson(*detail));
        detail->setAvinfoWithNSString(body);
    }
    nlohmann::json copy = *answer;
    if (copy != *answer) std::abort();
    return 0;
}

}  // namespace jvfuzz
