/*
 * Gives each refresh state its name for view descriptions.
 */
#include "kit/ui/RefreshState.h"

namespace kit {

const char* refreshStateName(RefreshState state) {
    switch (state) {
        case RefreshState::idle:
            return "idle";
        case RefreshState::pulling:
            return "pulling";
        case RefreshState::refreshing:
            return "refreshing";
        case RefreshState::noMoreData:
            return "noMoreData";
    }
    // A value outside the four enumerators is named "idle".
    return "idle";
}

}  // namespace kit
