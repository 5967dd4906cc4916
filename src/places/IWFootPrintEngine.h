#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Completion.h"
#include "kit/base/Url.h"
#include "net/IWRespTravelsDetail.h"

// What the footprint screen asks of the server and the account: a travel's stops, whether the
// signed-in user made it, and where a stop's video plays from. Main thread only.
class IWFootPrintEngine {
public:
    // The stops of a travel (idType 0: needId is the travel's identifier) or of the travel a
    // show belongs to (any other type: a show's identifier). An identifier that is not a decimal
    // number fails as a failed request would, on a later turn of the main loop.
    void getFootMark(const std::string& needId, int64_t idType,
                     kit::Completion<IWRespTravelsDetail> done);
    // Whether the user signed in now is the one with this identifier.
    bool isSignedInUser(int64_t userId) const;
    // The address a stop's video plays from; may wait for a signed address from the server.
    std::optional<kit::Url> videoUrl(const std::string& video) const;
};
