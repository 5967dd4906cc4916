#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"
#include "shows/IWCommentListDetailModel.h"

class IWCommentListTableViewCell;

// What the comment list screen answers for its rows.
class IWCommentListTableViewCellDelegate {
public:
    virtual ~IWCommentListTableViewCellDelegate() = default;
    virtual void replyBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) = 0;
    virtual void showAllCmntBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) = 0;
    virtual void showAllReplyBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) = 0;
    // The row's useful mark was set or cleared; sendVote on the first mark of this filling.
    virtual void usefulBtnClick(IWCommentListTableViewCell& cell, bool useful, bool sendVote) = 0;
};

// One comment of the comment list: avatar, nickname, age, the text (four lines until expanded),
// the quoted comment it replies to (in the reply style only), a useful vote with its count and a
// reply button. Its taps go to its screen; the useful mark changes the row at once and asks for a
// vote to the server at most once per filling of the cell.
class IWCommentListTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kIdentifier = "idIWCommentListTableViewCell";
    static constexpr const char* kReplyIdentifier = "idIWCommentListTableViewCellWithReply";
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_small";
    static constexpr int kCollapsedLines = 4;
    static constexpr double kGapCollapsed = 10;   // below a text whose show-all button is hidden
    static constexpr double kGapExpandable = 30;  // below a text whose show-all button shows

    IWCommentListTableViewCell();
    // The cell of either style as the storyboard lays it out.
    static std::shared_ptr<IWCommentListTableViewCell> make(const std::string& reuseIdentifier);

    KIT_TYPE_NAME(IWCommentListTableViewCell)

    bool isReplyStyle() const { return replyLabel_ != nullptr; }
    std::shared_ptr<IWCommentListDetailModel> data() const { return data_; }
    // markedUseful: whether this device has marked the comment useful.
    void setData(std::shared_ptr<IWCommentListDetailModel> data, bool markedUseful);
    std::shared_ptr<IWCommentListTableViewCellDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<IWCommentListTableViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Actions.
    void replyBtnClick();
    void showAllCmntBtnClick();
    void showAllReplyBtnClick();
    void useFulBtnClick();

    // Whether a text needs its show-all button: laid out in width and cut at four lines, it is at
    // least four lines of the font high.
    static bool needsShowAll(const std::string& text, const kit::Font& font, double width);

    std::shared_ptr<kit::ImageView> cmntAvatarImageView() const { return cmntAvatarImageView_; }
    std::shared_ptr<kit::Label> cmntNicknameLabel() const { return cmntNicknameLabel_; }
    std::shared_ptr<kit::Label> cmntLabel() const { return cmntLabel_; }
    std::shared_ptr<kit::Label> cmntTimeLabel() const { return cmntTimeLabel_; }
    std::shared_ptr<kit::Label> countUsefullLabel() const { return countUsefullLabel_; }
    std::shared_ptr<kit::Button> usefulButton() const { return usefulButton_; }
    std::shared_ptr<kit::Button> cmntShowAllButton() const { return cmntShowAllButton_; }
    std::shared_ptr<kit::View> lineView() const { return lineView_; }
    std::shared_ptr<kit::Button> replyButton() const { return replyButton_; }
    std::shared_ptr<kit::Label> replyLabel() const { return replyLabel_; }  // reply style only
    std::shared_ptr<kit::Button> replyNicknameButton() const { return replyNicknameButton_; }
    std::shared_ptr<kit::Button> replyShowAllButton() const { return replyShowAllButton_; }

    kit::Size sizeThatFits(kit::Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<kit::Button> addButton(const char* title,
                                           void (IWCommentListTableViewCell::*action)());
    std::shared_ptr<kit::Label> addLabel(double size);
    void buildCommentViews();
    std::shared_ptr<kit::View> buildReplyViews();  // returns the view the line goes under
    double textWidth() const;
    void applyWidth(double width);

    double appliedWidth_ = -1;
    std::shared_ptr<IWCommentListDetailModel> data_;
    std::weak_ptr<IWCommentListTableViewCellDelegate> delegate_;
    std::shared_ptr<kit::ImageView> cmntAvatarImageView_;
    std::shared_ptr<kit::Label> cmntNicknameLabel_;
    std::shared_ptr<kit::Label> cmntLabel_;
    std::shared_ptr<kit::Label> cmntTimeLabel_;
    std::shared_ptr<kit::Label> countUsefullLabel_;
    std::shared_ptr<kit::Button> usefulButton_;
    std::shared_ptr<kit::Button> cmntShowAllButton_;
    std::shared_ptr<kit::View> lineView_;
    std::shared_ptr<kit::Button> replyButton_;
    std::shared_ptr<kit::Label> replyLabel_;
    std::shared_ptr<kit::Button> replyNicknameButton_;
    std::shared_ptr<kit::Button> replyShowAllButton_;
};
