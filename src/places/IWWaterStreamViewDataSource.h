#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "kit/ui/TableViewCell.h"

class IWWaterStreamView;

// What a waterfall shows. The optional questions answer std::nullopt when the source has no
// answer: the waterfall then keeps its column count, or makes the element a square.
class IWWaterStreamViewDataSource {
public:
    virtual ~IWWaterStreamViewDataSource() = default;
    virtual int64_t numberOfElementsInWaterStreamView(IWWaterStreamView& view) = 0;
    virtual std::optional<int64_t> numberOfWatersInWaterStreamView(IWWaterStreamView& view) {
        (void)view;
        return std::nullopt;
    }
    virtual std::optional<double> waterStreamViewHeightForRowAtIndex(IWWaterStreamView& view,
                                                                     int64_t index,
                                                                     double basedWidth) {
        (void)view;
        (void)index;
        (void)basedWidth;
        return std::nullopt;
    }
    // Asked for every cell the waterfall shows; a source takes one from the waterfall's pool
    // (dequeueReusableCellWithIdentifier) before making a new one.
    virtual std::shared_ptr<kit::TableViewCell> waterStreamViewCellForCellAtIndex(
        IWWaterStreamView& view, int64_t index) = 0;
};
