#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "net/IWRespTravelsDetail.h"

// One row of the time line: the stop's number in a green disc, its time, its place, and the line
// down to the next row.
class IWTimeLineCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "IWTimeLineCell";

    // initWithStyle:reuseIdentifier: with setupUI, laid out at the cell's width when made.
    static std::shared_ptr<IWTimeLineCell> create();
    IWTimeLineCell();

    // The stop's time and place; a missing one shows as empty text.
    void setDetail(const IWRespTravelsDetailListDetail& stop);

    const std::shared_ptr<kit::Label>& noLabel() const { return noLabel_; }
    const std::shared_ptr<kit::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<kit::Label>& placeLabel() const { return placeLabel_; }
    const std::shared_ptr<kit::ImageView>& lineImageView() const { return lineImageView_; }

    KIT_TYPE_NAME(IWTimeLineCell)

private:
    void setupUI();

    std::shared_ptr<kit::Label> noLabel_;
    std::shared_ptr<kit::Label> timeLabel_;
    std::shared_ptr<kit::Label> placeLabel_;
    std::shared_ptr<kit::ImageView> lineImageView_;
};
