#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/GradientLayer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"

// One row of the recommended feed: a cover seen through a shorter frame (the cover mask), the
// show's description over a dark gradient, its three counters and its scenic area with a button
// that opens that area. The cover slides inside its frame as the row moves through the screen.
class IWIndexTableViewCell : public kit::TableViewCell {
public:
    static constexpr double kRowHeight = 223;
    static constexpr double kCoverHeight = 290;  // taller than its frame, so it can slide
    static constexpr double kTitleMaskHeight = 86;

    IWIndexTableViewCell();
    // The cell as the storyboard lays it out, outlets wired and awakeFromNib run.
    static std::shared_ptr<IWIndexTableViewCell> make(const std::string& reuseIdentifier);

    KIT_TYPE_NAME(IWIndexTableViewCell)
    void awakeFromNib() override;  // puts the gradient behind the title

    std::shared_ptr<kit::ImageView> coverImageView() const { return coverImageView_; }
    std::shared_ptr<kit::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<kit::Label> countViewLabel() const { return countViewLabel_; }
    std::shared_ptr<kit::Label> countLikeLabel() const { return countLikeLabel_; }
    std::shared_ptr<kit::Label> countCmntLabel() const { return countCmntLabel_; }
    std::shared_ptr<kit::Label> scenicLabel() const { return scenicLabel_; }
    std::shared_ptr<kit::Button> scenicButton() const { return scenicButton_; }
    std::shared_ptr<kit::View> titleMaskView() const { return titleMaskView_; }
    std::shared_ptr<kit::View> coverMaskView() const { return coverMaskView_; }
    // The gradient awakeFromNib laid on the title mask; nullptr before.
    std::shared_ptr<kit::GradientLayer> titleGradient() const { return titleGradient_; }

    // Moves the cover within its frame by where the row sits in view: its top edge shows when
    // the row's top is at the top of view, its bottom edge when the row's top is at the bottom.
    // A view of no height leaves the cover where it is.
    void cellOnTableView(kit::TableView& tableView, kit::View& view);

    // The cover's y within its frame for a row whose top is at top in a view of height height,
    // when the cover is coverExcess taller than its frame. Single precision, as the cover moves
    // by whole display points anyway.
    static float parallaxOffset(float coverExcess, float top, float height);

private:
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Label> countViewLabel_;
    std::shared_ptr<kit::Label> countLikeLabel_;
    std::shared_ptr<kit::Label> countCmntLabel_;
    std::shared_ptr<kit::Label> scenicLabel_;
    std::shared_ptr<kit::Button> scenicButton_;
    std::shared_ptr<kit::View> titleMaskView_;
    std::shared_ptr<kit::View> coverMaskView_;
    std::shared_ptr<kit::GradientLayer> titleGradient_;
};
