/*
 * Parses avinfo's text, moving a JSON object in and clearing avinfo for anything else; empty text
 * is ignored.
 */
#include "net/IWRespJorvShowDetail.h"

#include "kit/base/Json.h"

void IWRespJorvShowDetail::setAvinfoWithNSString(std::string_view text) {
    if (text.empty()) return;
    auto parsed = kit::parseJson(text);
    if (parsed && parsed->is_object()) {
        avinfo = std::move(parsed->get_ref<kit::JsonObject&>());
    } else {
        avinfo.reset();
    }
}
