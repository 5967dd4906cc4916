// The signed-in user's own lists: published and collected shows.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::myJorvShowList(ModelCompletion<IWRespMyJorvShowList> done) {
    // No parameters of its own: the signed-in account is identified by the added token and uid.
    return postModel("api/jorv/user/my_jorv_show_list", nlohmann::json::object(), std::move(done));
}

IWHttpService::Task IWHttpService::myJorvShowCollectList(
    ModelCompletion<IWRespMyJorvShowCollectList> done) {
    // The same empty request as above, on the collections path.
    return postModel("api/jorv/user/my_jorv_show_collect_list", nlohmann::json::object(),
                     std::move(done));
}
