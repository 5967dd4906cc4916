/*
 * Fetches a travel's stops for the footprint screen, choosing the travel request or the footprint
 * request by idType. It also answers whether a user is the one signed in and where a video plays
 * from, through shared services. The parsed identifier goes to the server, and the answer, or an
 * error, reaches the caller through one held completion.
 */
#include "places/IWFootPrintEngine.h"

#include <charconv>

#include "account/IWUC.h"
#include "app/IWHeldCompletion.h"
#include "kit/runtime/RunLoop.h"
#include "net/IWHttpService.h"
#include "objectstore/IWQiniuManager.h"

namespace {

std::optional<int64_t> parseId(const std::string& text) {
    int64_t value = 0;
    // from_chars must consume the whole text: "12a" stops at the letter and fails, as do empty
    // text, a leading '+', and a value beyond the int64 range.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void IWFootPrintEngine::getFootMark(const std::string& needId, int64_t idType,
                                    kit::Completion<IWRespTravelsDetail> done) {
    auto held = IW::holdCompletion(std::move(done));
    auto id = parseId(needId);
    if (!id) {
        // Nothing to ask the server; the screen hears it as late as it would hear a failure.
        kit::RunLoop::main().post([held] {
            (*held)(kit::Error{IWHttpService::kErrorDomain, 500, "足迹编号无效"});
        });
        return;
    }
    auto answer = [held](std::optional<IWRespTravelsDetail> model,
                         std::optional<kit::Error> error) {
        // An error wins over any model that comes with it.
        if (error) return (*held)(*error);
        (*held)(model.value_or(IWRespTravelsDetail{}));
    };
    // Only idType 0 asks for a travel's detail; every other value, negative ones included, asks
    // for a footprint.
    if (idType == 0)
        IWHttpService::sharedInstance().getTravelsDetail(*id, answer);
    else
        IWHttpService::sharedInstance().getFootprint(*id, answer);
}

bool IWFootPrintEngine::isSignedInUser(int64_t userId) const {
    auto user = IWUC::sharedInstance().user();
    // With no signed-in user, or a user without an identifier, the answer is false.
    return user && user->id && *user->id == userId;
}

std::optional<kit::Url> IWFootPrintEngine::videoUrl(const std::string& video) const {
    return IWQiniuManager::sharedInstance().getVideoUrl(video);
}
