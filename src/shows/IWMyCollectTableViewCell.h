/*
 * Declares the collected-show row and the delegate it reports select-button taps to. The cell
 * holds its delegate weakly and keeps its own copy of the row's model. It exposes its subviews for
 * the owner to read, and sizeThatFits fixes its height so self-sizing tables give it 185 pt.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "shows/IWMyCollectDetailModel.h"

class IWMyCollectTableViewCell;

class IWMyCollectTableViewCellDelegate {
public:
    virtual ~IWMyCollectTableViewCellDelegate() = default;
    // Called after the cell has already flipped its select button; the receiver keeps its own
    // record of which rows are chosen.
    virtual void tableViewCell(IWMyCollectTableViewCell& cell, kit::Button& selectButton) = 0;
};

// One collected show: the uploader's avatar and nickname, when it was collected, the
// description, the cover and the scenic area; in edit mode a select button before the avatar,
// which then moves in from 11 pt to 45 pt. Reuse identifier "idIWMyCollectTableViewCell".
class IWMyCollectTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "idIWMyCollectTableViewCell";
    // make's frame and sizeThatFits both use this value, so the two always agree.
    static constexpr double kRowHeight = 185;
    static constexpr double kAvatarInset = 11;
    // This inset leaves room for the 30 pt select button at x 8 while in edit mode.
    static constexpr double kAvatarInsetEditing = 45;

    static std::shared_ptr<IWMyCollectTableViewCell> make();
    explicit IWMyCollectTableViewCell(kit::Rect frame);
    KIT_TYPE_NAME(IWMyCollectTableViewCell)

    const IWMyCollectDetailModel& data() const { return data_; }
    void setData(const IWMyCollectDetailModel& data);
    bool editState() const { return editState_; }
    void setEditState(bool editState);
    // Returns null once the delegate is gone. Because the pointer is weak, the cell does not keep
    // its owner alive.
    std::shared_ptr<IWMyCollectTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWMyCollectTableViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Does what a touch on the select button does: flips it, then tells the delegate.
    void selectBtnClick();

    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Label> nicknameLabel() const { return nicknameLabel_; }
    std::shared_ptr<kit::Label> createTimeLabel() const { return createTimeLabel_; }
    std::shared_ptr<kit::Label> introLabel() const { return introLabel_; }
    std::shared_ptr<kit::ImageView> coverImageView() const { return coverImageView_; }
    std::shared_ptr<kit::Label> locLabel() const { return locLabel_; }
    std::shared_ptr<kit::Button> selectButton() const { return selectButton_; }
    // Where the avatar's leading edge is now, from the cell's leading edge.
    double avatarInset() const;

    kit::Size sizeThatFits(kit::Size size) const override { return {size.width, kRowHeight}; }

private:
    void build();
    // The cell's own copy of the model. Changes to the controller's rows reach it only through
    // setData.
    IWMyCollectDetailModel data_;
    bool editState_ = false;
    std::weak_ptr<IWMyCollectTableViewCellDelegate> delegate_;
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Label> nicknameLabel_;
    std::shared_ptr<kit::Label> createTimeLabel_;
    std::shared_ptr<kit::Label> introLabel_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::Label> locLabel_;
    std::shared_ptr<kit::Button> selectButton_;
};
