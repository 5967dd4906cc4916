/*
 * Asks the show-list endpoint about one scenic area, first to learn which show types it offers and
 * then page by page for each type. Three maps keyed by type hold each type's list so far, its next
 * page number and a generation counter. A refresh resets page and list and bumps the generation. A
 * load records the generation when it starts, and its answer is dropped if a refresh came in
 * between, so a stale page never lands in the emptied list.
 */
#include "places/IWScenicShowsEngine.h"

#include "app/IWHeldCompletion.h"
#include "device/IWLocationManager.h"
#include "kit/base/WhileAlive.h"

void IWScenicShowsEngine::getScenicDataAry(TypesCompletion done) {
    // The probe asks for a zero-sized page of type 1 because only the display flags of the answer
    // are read; its list is ignored.
    IWHttpService::Parameters parameters = {
        {"page", 0}, {"page_size", 0}, {"comment_size", 0}, {"type", 1}, {"scenic_id", scenicId_}};
    // Latitude and longitude are sent only when a last location with a coordinate exists;
    // otherwise the request goes without them.
    if (auto last = IWLocationManager::sharedInstance()->lastBaiduLocation();
        last && last->location) {
        parameters["lat"] = last->location->coordinate.latitude;
        parameters["lng"] = last->location->coordinate.longitude;
    }
    IWHttpService::sharedInstance().getJorvShowList(
        parameters,
        kit::whileAlive(this, [held = IW::holdCompletion(std::move(done))](
                                  IWScenicShowsEngine&, std::optional<IWRespJorvShowList> model,
                                  std::optional<kit::Error> error) {
            // A failed probe passes only the error on, with no types.
            if (error) return (*held)(*error);
            std::vector<int64_t> types = {1, 2};
            // A missing flag counts as 0. For example, display_travels 1 with display_wall absent
            // yields {1, 2, 3}.
            if (model && model->display_travels.value_or(0) != 0) types.push_back(3);
            if (model && model->display_wall.value_or(0) != 0) types.push_back(4);
            (*held)(std::move(types));
        }));
}

void IWScenicShowsEngine::refreshScenicAryWithType(int64_t type) {
    // Indexing creates the entry when the type is new, so refreshing an unseen type is fine.
    pageDic_[type] = 0;
    // The vector is cleared in place rather than replaced, so every holder of the shared list from
    // an earlier ListPage or getScenicAryByType sees it empty.
    if (auto it = dataDic_.find(type); it != dataDic_.end()) it->second->clear();
    ++generation_[type];
}

void IWScenicShowsEngine::loadScenicAryWithType(int64_t type,
                                                const IWHttpService::Parameters& parameter,
                                                ListCompletion block) {
    // A non-object parameter is swapped for an empty object so the key assignments below can be
    // made.
    IWHttpService::Parameters parameters =
        parameter.is_object() ? parameter : IWHttpService::Parameters::object();
    // An unseen type reads as page 0 here.
    parameters["page"] = pageDic_[type];
    parameters["page_size"] = kPageSize;
    parameters["comment_size"] = kCommentSize;
    parameters["type"] = type;
    parameters["scenic_id"] = scenicId_;
    // Compared when the answer arrives to tell whether a refresh happened meanwhile.
    const uint64_t generation = generation_[type];
    IWHttpService::sharedInstance().getJorvShowList(
        parameters,
        kit::whileAlive(this,
                        [type, generation, held = IW::holdCompletion(std::move(block))](
                            IWScenicShowsEngine& self, std::optional<IWRespJorvShowList> model,
                            std::optional<kit::Error> error) {
                            // A refresh since this load started owns the list now; this answer
                            // belongs to the list it emptied.
                            if (self.generation_[type] != generation) return;
                            if (error) return (*held)(*error);
                            // The page advances only on success, so a failed page is asked for
                            // again next time.
                            self.pageDic_[type] += 1;
                            auto& list = self.dataDic_[type];
                            // The list exists only after a type's first successful answer, which
                            // is why getScenicAryByType returns nullptr before it.
                            if (!list) list = std::make_shared<ShowList>();
                            // The end is reached when the page is not exactly kPageSize. For
                            // example, 7 shows gives end true, while 20 gives false and the next
                            // load asks the following page.
                            const size_t count = model && model->list ? model->list->size() : 0;
                            if (count > 0)
                                list->insert(list->end(), model->list->begin(), model->list->end());
                            (*held)(ListPage{list, count != static_cast<size_t>(kPageSize)});
                        }));
}

std::shared_ptr<IWScenicShowsEngine::ShowList> IWScenicShowsEngine::getScenicAryByType(
    int64_t type) const {
    auto it = dataDic_.find(type);
    return it == dataDic_.end() ? nullptr : it->second;
}

// Tab titles for the types; any other type gets an empty title.
std::string IWScenicShowsEngine::getIWScenicGetTypeDescription(int64_t type) {
    switch (type) {
        case 1:
            return "推荐";
        case 2:
            return "最新";
        case 3:
            return "游记";
        case 4:
            return "留影墙";
        case 5:
            return "实景";
        default:
            return "";
    }
}
