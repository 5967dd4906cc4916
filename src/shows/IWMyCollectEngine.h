#pragma once
#include <cstdint>
#include <vector>

#include "net/IWRespMyJorvShowCollectList.h"
#include "shows/IWMyListEngine.h"

// The collections screen's list and its one action: uncollecting the chosen shows together.
class IWMyCollectEngine : public IWMyListEngine<IWRespMyJorvShowCollectList> {
public:
    IWMyCollectEngine() : IWMyListEngine(&IWHttpService::myJorvShowCollectList) {}

    // Whether the server took the shows off the list.
    void unCollectJorvShows(const std::vector<int64_t>& showIds, kit::Completion<bool> done) {
        IWHttpService::sharedInstance().unCollectJorvShows(showIds, flagAnswer(std::move(done)));
    }
};
