/*
 * Declares the comment cell, which is built in code by make and whose sizeThatFits gives each
 * comment's row height.
 */
#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// A first comment under a show: avatar, nickname and text. No behaviour of its own.
class IWJorvShowDetailCmntTableViewCell : public kit::TableViewCell {
public:
    // Passed to the base constructor as the cell's reuse identifier.
    static constexpr const char* kIdentifier = "idIWJorvShowDetailCmntTableViewCell";

    IWJorvShowDetailCmntTableViewCell();
    static std::shared_ptr<IWJorvShowDetailCmntTableViewCell> make();
    KIT_TYPE_NAME(IWJorvShowDetailCmntTableViewCell)

    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Label> nicknameLabel() const { return nicknameLabel_; }
    std::shared_ptr<kit::Label> cmntLabel() const { return cmntLabel_; }

    // The height depends on the comment label's text at the time of the call.
    kit::Size sizeThatFits(kit::Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Label> nicknameLabel_;
    std::shared_ptr<kit::Label> cmntLabel_;
};
