/*
 * Turns the response info into a JSON object for callers, adding an "error" object only when an
 * error is present.
 */
#include "kit/objectstore/UploadResponseInfo.h"

namespace kit {

nlohmann::json UploadResponseInfo::toDictionary() const {
    nlohmann::json out = {{"status_code", statusCode}, {"ok", ok()}, {"request_id", requestId}};
    if (error)
        out["error"] = {
            {"domain", error->domain}, {"code", error->code}, {"description", error->description}};
    return out;
}

}  // namespace kit
