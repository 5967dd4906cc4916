#pragma once
#include <cstdint>
#include <memory>

#include "kit/ui/ViewController.h"

// Hands the show to open to the show detail screen a segue made (its showId, set before the
// screen loads). Screens that open a show call this rather than knowing the detail screen.
void IWHandShowIdToDetail(const std::shared_ptr<kit::ViewController>& destination, int64_t showId);
