/*
 * Passes the show identifier only when the destination is a pending screen; other screens receive
 * nothing.
 */
#include "shows/IWShowDetailHandOver.h"

#include "shows/IWPendingScreen.h"

void IWHandShowIdToDetail(const std::shared_ptr<kit::ViewController>& destination, int64_t showId) {
    if (auto pending = std::dynamic_pointer_cast<IWPendingScreen>(destination))
        pending->set("showId", showId);
}
