#pragma once
#include "net/IWRespMyJorvShowList.h"
#include "shows/IWMyListEngine.h"

// The published shows' list; the screen only reads it.
class IWMyVideosEngine : public IWMyListEngine<IWRespMyJorvShowList> {
public:
    IWMyVideosEngine() : IWMyListEngine(&IWHttpService::myJorvShowList) {}
};
