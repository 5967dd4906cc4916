// The scenic group of IWHttpService.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getScenicByGeo(const Parameters& parameters,
                                                  ModelCompletion<IWRespScenicByGeo> done) {
    // The caller's parameters are posted as given; the answer parses into IWRespScenicByGeo.
    return postModel("api/jorv/scenic/get_scenic_by_geo", parameters, std::move(done));
}
