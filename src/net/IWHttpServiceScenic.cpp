// The scenic group of IWHttpService.
#include "net/IWHttpService.h"

IWHttpService::Task IWHttpService::getScenicByGeo(const Parameters& parameters,
                                                  ModelCompletion<IWRespScenicByGeo> done,
                                                  Owner owner) {
    return postModel("api/jorv/scenic/get_scenic_by_geo", parameters, std::move(done),
                     std::move(owner));
}
