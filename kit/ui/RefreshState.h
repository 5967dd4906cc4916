#pragma once

namespace kit {

// States of the pull-to-refresh header and the load-more footer.
enum class RefreshState {
    idle,
    pulling,     // header only: pulled past its height, refreshes when let go
    refreshing,  // the action has been started and not yet ended
    noMoreData   // footer only: the list has ended; it fires no more until reset
};

const char* refreshStateName(RefreshState state);

}  // namespace kit
