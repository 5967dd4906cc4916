/*
 * Forwards a scenic-area keyword search to the shared HTTP service and folds its model-or-error
 * reply into one completion.
 */
#include "places/IWScenicSixPrismSearchEngine.h"

#include "app/IWHeldCompletion.h"
#include "net/IWHttpService.h"

void IWScenicSixPrismSearchEngine::getScenicAreaList(const std::string& keyword,
                                                     kit::Completion<IWRespScenicAreaList> done) {
    IWHttpService::sharedInstance().getScenicAreaList(
        keyword, [held = IW::holdCompletion(std::move(done))](
                     std::optional<IWRespScenicAreaList> model, std::optional<kit::Error> error) {
            // An error wins; a reply with neither model nor error still succeeds, with an empty
            // list.
            if (error) return (*held)(*error);
            (*held)(model.value_or(IWRespScenicAreaList{}));
        });
}
