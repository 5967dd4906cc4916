#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "net/IWRespJorvShowList.h"

// One card of a scenic area's waterfall: the cover, the show's text, its area and age, the
// uploader's avatar, the three counters over the cover, and up to two comment rows below.
// Laid out for a column width, so that its parts agree with cardHeight().
class IWScenicShowsTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "idIWScenicShowsTableViewCell";
    static constexpr const char* kNibName = "IWScenicShowsTableViewCell";
    static constexpr double kCommentFontSize = 10;
    static constexpr double kCommentTextInset = 33;  // the avatar and margins beside the text
    static constexpr double kCommentMaxTextHeight = 25;
    static constexpr double kCommentMinTextHeight = 12;

    IWScenicShowsTableViewCell();
    // The card as its nib lays it out.
    static std::shared_ptr<IWScenicShowsTableViewCell> make();
    // Registers the nib "IWScenicShowsTableViewCell".
    static void registerNib();

    KIT_TYPE_NAME(IWScenicShowsTableViewCell)

    // The height of a card of that width for the show: the cover at 290 : 190, the text rows,
    // and each comment's text boxed in the width left beside its avatar.
    static double cardHeight(const IWRespJorvShowListDetail& show, double width);
    static double commentTextHeight(const std::string& comment, double width);

    // Fills the card; comment rows the show does not fill are hidden.
    void setShow(const IWRespJorvShowListDetail& show);
    void layoutSubviews() override;

    std::shared_ptr<kit::ImageView> coverImageView() const { return coverImageView_; }
    std::shared_ptr<kit::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<kit::Label> scenicNameLabel() const { return scenicNameLabel_; }
    std::shared_ptr<kit::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Button> countViewButton() const { return countViewButton_; }
    std::shared_ptr<kit::Button> countLikeButton() const { return countLikeButton_; }
    std::shared_ptr<kit::Button> countCmntButton() const { return countCmntButton_; }
    std::shared_ptr<kit::ImageView> cmnt1AvatarImageView() const { return cmnt1Avatar_; }
    std::shared_ptr<kit::Label> cmnt1CmntLabel() const { return cmnt1Label_; }
    std::shared_ptr<kit::ImageView> cmnt2AvatarImageView() const { return cmnt2Avatar_; }
    std::shared_ptr<kit::Label> cmnt2CmntLabel() const { return cmnt2Label_; }

private:
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Label> scenicNameLabel_;
    std::shared_ptr<kit::Label> timeLabel_;
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Button> countViewButton_;
    std::shared_ptr<kit::Button> countLikeButton_;
    std::shared_ptr<kit::Button> countCmntButton_;
    std::shared_ptr<kit::ImageView> cmnt1Avatar_;
    std::shared_ptr<kit::Label> cmnt1Label_;
    std::shared_ptr<kit::ImageView> cmnt2Avatar_;
    std::shared_ptr<kit::Label> cmnt2Label_;
    std::optional<IWRespJorvShowListDetail> show_;
};
