// The signed-in user's own lists: published and collected shows.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::myJorvShowList(ModelCompletion<IWRespMyJorvShowList> done,
                                                  Owner owner) {
    return postModel("api/jorv/user/my_jorv_show_list", nlohmann::json::object(), std::move(done),
                     std::move(owner));
}

IWHttpService::Task IWHttpService::myJorvShowCollectList(
    ModelCompletion<IWRespMyJorvShowCollectList> done, Owner owner) {
    return postModel("api/jorv/user/my_jorv_show_collect_list", nlohmann::json::object(),
                     std::move(done), std::move(owner));
}
