#pragma once

#include "kit/ui/ScrollView.h"

// Helpers on scroll views, grouped under IW like the other helpers on system types.
namespace IW {

// A scroll view that fills a screen under a shown navigation bar starts below the status and
// navigation bars, as the platform adjusts it by itself: the top inset is their height and the
// content starts scrolled to it.
void insetBelowNavigationBar(kit::ScrollView& scrollView);

}  // namespace IW
