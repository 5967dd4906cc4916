#pragma once
#include <cstdint>

#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"

class IWWaterStreamView;

// Told of taps on a waterfall's cells; its scroll view's scrolling reaches didScroll first.
class IWWaterStreamViewDelegate : public kit::ScrollViewDelegate {
public:
    virtual void waterStreamViewDidSelectCell(IWWaterStreamView& view, kit::TableViewCell& cell,
                                              int64_t index) {
        (void)view;
        (void)cell;
        (void)index;
    }
};
