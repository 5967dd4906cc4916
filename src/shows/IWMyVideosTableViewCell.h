/*
 * Declares the published-show row: a fixed reuse identifier and height, and a sizeThatFits that
 * always answers 180 pt, so self-sizing tables keep every row the same height. The read-only
 * accessors return subviews that the constructor creates, so each one is non-null.
 */
#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// One of the user's published shows on the time line: month and day, description, cover,
// counters and scenic area. Reuse identifier "idIWMyVideosTableViewCell".
class IWMyVideosTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "idIWMyVideosTableViewCell";
    // make's frame and sizeThatFits both use this value, so the cell is 180 pt tall however wide
    // the table is.
    static constexpr double kRowHeight = 180;

    static std::shared_ptr<IWMyVideosTableViewCell> make();
    explicit IWMyVideosTableViewCell(kit::Rect frame);
    KIT_TYPE_NAME(IWMyVideosTableViewCell)
    kit::Size sizeThatFits(kit::Size size) const override { return {size.width, kRowHeight}; }

    // Despite the name, the controller writes year and month here, formatted "yyyy-MM".
    std::shared_ptr<kit::Label> monthLabel() const { return monthLabel_; }
    std::shared_ptr<kit::Label> dayLabel() const { return dayLabel_; }
    std::shared_ptr<kit::Label> showIntroLabel() const { return showIntroLabel_; }
    std::shared_ptr<kit::ImageView> coverImageView() const { return coverImageView_; }
    std::shared_ptr<kit::Label> countViewLabel() const { return countViewLabel_; }
    std::shared_ptr<kit::Label> countLikeLabel() const { return countLikeLabel_; }
    std::shared_ptr<kit::Label> countCmntLabel() const { return countCmntLabel_; }
    std::shared_ptr<kit::Label> locLabel() const { return locLabel_; }
    // The cell never gives this view an image, and the controller hides it on every row.
    std::shared_ptr<kit::ImageView> transcodingImageView() const { return transcodingImageView_; }

private:
    std::shared_ptr<kit::Label> monthLabel_;
    std::shared_ptr<kit::Label> dayLabel_;
    std::shared_ptr<kit::Label> showIntroLabel_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::Label> countViewLabel_;
    std::shared_ptr<kit::Label> countLikeLabel_;
    std::shared_ptr<kit::Label> countCmntLabel_;
    std::shared_ptr<kit::Label> locLabel_;
    std::shared_ptr<kit::ImageView> transcodingImageView_;
};
