#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// A row of the album list: the album's thumbnail, its title with the count, and a disclosure
// mark. Laid out from the frame it is made with.
class MyTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "myCell";
    static std::shared_ptr<MyTableViewCell> create(kit::Rect frame);
    using kit::TableViewCell::TableViewCell;
    KIT_TYPE_NAME(MyTableViewCell)

    const std::shared_ptr<kit::ImageView>& cellImageview() const { return cellImageview_; }
    const std::shared_ptr<kit::Label>& cellTitleLabel() const { return cellTitleLabel_; }

private:
    void build(kit::Rect frame);
    std::shared_ptr<kit::ImageView> cellImageview_;
    std::shared_ptr<kit::Label> cellTitleLabel_;
};
