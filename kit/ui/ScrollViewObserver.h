#pragma once
#include "kit/graphics/Geometry.h"

namespace kit {

class ScrollView;

// Machinery that lives on a scroll view (a refresh header or footer) and follows its scrolling
// without being its delegate, which belongs to the screen. Observers are told before the
// delegate.
class ScrollViewObserver {
public:
    virtual ~ScrollViewObserver() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewDidChangeContentSize(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
        (void)willDecelerate;
    }
};

}  // namespace kit
