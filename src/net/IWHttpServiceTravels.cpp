// The travel notes and footprints group of IWHttpService.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getTravelsDetail(int64_t travelsId,
                                                    ModelCompletion<IWRespTravelsDetail> done) {
    // The single id becomes the whole parameter object before the credentials are added.
    return postModel("api/jorv/travels/get_travels_detail", {{"travels_id", travelsId}},
                     std::move(done));
}

IWHttpService::Task IWHttpService::getFootprint(int64_t showId,
                                                ModelCompletion<IWRespTravelsDetail> done) {
    // A show id is sent, yet the answer parses into the same model as a travels detail.
    return postModel("api/jorv/travels/footprint", {{"show_id", showId}}, std::move(done));
}

IWHttpService::Task IWHttpService::pubTravels(const Parameters& parameters,
                                              IdentifierCompletion done) {
    // The new identifier comes from "travels_id", or kFailedIdentifier when the request fails.
    return postIdentifier("api/jorv/travels/pub_travels", parameters, "travels_id",
                          std::move(done));
}
