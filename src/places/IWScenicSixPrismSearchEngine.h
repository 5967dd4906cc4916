#pragma once
#include <memory>
#include <string>

#include "kit/base/Completion.h"
#include "net/IWRespScenicAreaList.h"

// What the honeycomb search asks the server: the scenic areas named like a keyword.
class IWScenicSixPrismSearchEngine {
public:
    // The areas found, or why there are none (the server finds nothing as a failure too).
    void getScenicAreaList(const std::string& keyword, kit::Completion<IWRespScenicAreaList> done);
};
