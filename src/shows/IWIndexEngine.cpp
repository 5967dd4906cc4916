/*
 * Loads the recommended feed page by page from the HTTP service. refresh asks for page 0 and
 * replaces the rows; loadMore asks for page_ and appends to them. Each answer updates rows_ and
 * page_ before the held completion gets a Page saying whether the list has ended.
 */
#include "shows/IWIndexEngine.h"

#include "account/IWUC.h"
#include "app/IWHeldCompletion.h"
#include "device/IWLocationManager.h"
#include "kit/base/WhileAlive.h"
#include "net/IWHttpService.h"

void IWIndexEngine::refresh(kit::Completion<Page> done) {
    request(0, true, std::move(done));
}

void IWIndexEngine::loadMore(kit::Completion<Page> done) {
    request(page_, false, std::move(done));
}

void IWIndexEngine::request(int64_t page, bool replace, kit::Completion<Page> done) {
    IWHttpService::sharedInstance().getJorvShowRecommendList(
        {{"page", page}, {"page_size", kPageSize}},
        kit::whileAlive(this,
                        [replace, held = IW::holdCompletion(std::move(done))](
                            IWIndexEngine& self, std::optional<IWRespJorvShowRecommendList> answer,
                            std::optional<kit::Error> error) {
                            // An error reaches the completion with rows_ and page_ untouched.
                            if (error) return (*held)(*error);
                            const Rows none;
                            // A missing answer or list counts as an empty page: a refresh then
                            // clears the rows, and the page reports the end.
                            const Rows& rows = answer && answer->list ? *answer->list : none;
                            if (replace) {
                                self.rows_ = rows;
                                self.page_ = 1;
                            } else {
                                self.rows_.insert(self.rows_.end(), rows.begin(), rows.end());
                                self.page_ += 1;
                            }
                            (*held)(Page{rows.size() != static_cast<size_t>(kPageSize)});
                        }));
}

void IWIndexEngine::warmUpLocation() {
    // Only starts a fix; the result is ignored.
    IWLocationManager::sharedInstance()->getBaiduCurrentLoaction([](auto, auto) {});
}

std::shared_ptr<IWUser> IWIndexEngine::user() const {
    return IWUC::sharedInstance().user();
}
