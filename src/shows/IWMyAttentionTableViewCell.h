/*
 * Declares the followed-user row: its fixed height, its reuse identifier and read-only accessors
 * to its subviews. The constructor creates every subview once, so each accessor returns a non-null
 * view for as long as the cell lives.
 */
#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// One followed user: avatar, nickname, their counters and an unfollow button whose tag holds
// the user's identifier. Reuse identifier "idIWMyAttentionTableViewCell".
class IWMyAttentionTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "idIWMyAttentionTableViewCell";
    // make builds cells at this height, and the constructor's frames fit inside it: the counter
    // labels end at 45 + 18 = 63 pt.
    static constexpr double kRowHeight = 80;

    static std::shared_ptr<IWMyAttentionTableViewCell> make();
    explicit IWMyAttentionTableViewCell(kit::Rect frame);
    KIT_TYPE_NAME(IWMyAttentionTableViewCell)

    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Label> nickNameLabel() const { return nickNameLabel_; }
    std::shared_ptr<kit::Label> videosLabel() const { return videosLabel_; }
    std::shared_ptr<kit::Label> fansLabel() const { return fansLabel_; }
    std::shared_ptr<kit::Label> attentionsLabel() const { return attentionsLabel_; }
    // The cell sets only the button's title. The owner adds the tap action and, as the class
    // comment says, puts the user's identifier in the tag.
    std::shared_ptr<kit::Button> unAttentionButton() const { return unAttentionButton_; }

private:
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Label> nickNameLabel_;
    std::shared_ptr<kit::Label> videosLabel_;
    std::shared_ptr<kit::Label> fansLabel_;
    std::shared_ptr<kit::Label> attentionsLabel_;
    std::shared_ptr<kit::Button> unAttentionButton_;
};
