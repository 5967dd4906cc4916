// The object-store group of IWHttpService: upload tokens and signed download addresses.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getUploadToken(const Parameters& parameters, TextCompletion done,
                                                  Owner owner) {
    return postText("api/utils/qiniu/get_upload_token", parameters, "uptoken", std::move(done),
                    std::move(owner));
}

IWHttpService::Task IWHttpService::getPrivateDownUrl(const std::string& url, TextCompletion done,
                                                     Owner owner) {
    return postText("api/utils/qiniu/get_private_down_url", {{"url", url}}, "url", std::move(done),
                    std::move(owner));
}

std::optional<std::string> IWHttpService::getPrivateDownUrl(const std::string& url) {
    std::optional<kit::Error> error;
    auto answer = syncPost("api/utils/qiniu/get_private_down_url", {{"url", url}}, &error);
    if (!answer) return std::nullopt;
    return textValue(*answer, "url", &error);
}
