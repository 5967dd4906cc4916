// The shows group of IWHttpService: lists, detail, publishing, likes, collections and music.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getJorvShowList(const Parameters& parameters,
                                                   ModelCompletion<IWRespJorvShowList> done) {
    // The caller's parameters go out as given, plus the account's credentials.
    return postModel("api/jorv/jorv_show/get_jorv_show_list", parameters, std::move(done));
}

IWHttpService::Task IWHttpService::getJorvShowDetail(int64_t showId,
                                                     ModelCompletion<IWRespJorvShowDetail> done) {
    // A model parsing failure reaches the completion as the model's own error.
    return postModel("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", showId}},
                     std::move(done));
}

IWHttpService::Task IWHttpService::getScenicAreaList(const std::string& keyword,
                                                     ModelCompletion<IWRespScenicAreaList> done) {
    // The keyword is sent as given, an empty one included.
    return postModel("api/jorv/jorv_show/get_scenic_area_list", {{"keyword", keyword}},
                     std::move(done));
}

IWHttpService::Task IWHttpService::pubJorvShow(const Parameters& parameters,
                                               IdentifierCompletion done) {
    // The new show's identifier comes from "show_id", or kFailedIdentifier when the request fails.
    return postIdentifier("api/jorv/jorv_show/pub_jorv_show", parameters, "show_id",
                          std::move(done));
}

// The completion gets the answer's "status" as a flag; a missing status reads as false.
IWHttpService::Task IWHttpService::likeJorvShow(int64_t showId, FlagCompletion done) {
    return postFlag("api/jorv/jorv_show/like_jorv_show", {{"show_id", showId}}, std::move(done));
}

IWHttpService::Task IWHttpService::unLikeJorvShow(int64_t showId, FlagCompletion done) {
    return postFlag("api/jorv/jorv_show/un_like_jorv_show", {{"show_id", showId}}, std::move(done));
}

IWHttpService::Task IWHttpService::collectJorvShow(int64_t showId, FlagCompletion done) {
    return postFlag("api/jorv/jorv_show/collect_jorv_show", {{"show_id", showId}}, std::move(done));
}

IWHttpService::Task IWHttpService::unCollectJorvShow(int64_t showId, FlagCompletion done) {
    // This sends show_id as a number; the plural form below uses the same path with text.
    return postFlag("api/jorv/jorv_show/un_collect_jorv_show", {{"show_id", showId}},
                    std::move(done));
}

IWHttpService::Task IWHttpService::unCollectJorvShows(const std::vector<int64_t>& showIds,
                                                      FlagCompletion done) {
    std::string joined;
    for (int64_t id : showIds) {
        // A comma comes before every id but the first; an empty list sends an empty text.
        if (!joined.empty()) joined += ',';
        joined += std::to_string(id);
    }
    // The joined text is the show_id itself, so {3} sends the text "3" where the single form sends
    // the number 3.
    return postFlag("api/jorv/jorv_show/un_collect_jorv_show", {{"show_id", joined}},
                    std::move(done));
}

IWHttpService::Task IWHttpService::getBkMusicList(ModelCompletion<IWRespBkMusicList> done) {
    // An empty object, so only the credentials are sent.
    return postModel("api/jorv/jorv_show/get_bkmusiclist", nlohmann::json::object(),
                     std::move(done));
}
