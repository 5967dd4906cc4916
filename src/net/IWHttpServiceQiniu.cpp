// The object-store group of IWHttpService: upload tokens and signed download addresses.
#include "net/IWHttpService.h"

#include "kit/base/Try.h"

IWHttpService::Task IWHttpService::getUploadToken(const Parameters& parameters,
                                                  TextCompletion done) {
    // The token text comes from "uptoken"; a success answer without it gives a code-500 error.
    return postText("api/utils/qiniu/get_upload_token", parameters, "uptoken", std::move(done));
}

IWHttpService::Task IWHttpService::getPrivateDownUrl(const std::string& url, TextCompletion done) {
    // The address is sent and read back under the same key, "url".
    return postText("api/utils/qiniu/get_private_down_url", {{"url", url}}, "url", std::move(done));
}

kit::Result<std::string> IWHttpService::getPrivateDownUrl(const std::string& url) {
    // Request errors return through KIT_TRY before "url" is read.
    return textValue(KIT_TRY(syncPost("api/utils/qiniu/get_private_down_url", {{"url", url}})),
                     "url");
}
