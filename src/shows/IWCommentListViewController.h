#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TextView.h"
#include "shows/IWCommentListEngine.h"
#include "shows/IWCommentListTableViewCell.h"

// All comments of one comment link, ten at a time: pulled to refresh, loaded on at the end, each
// expandable, each answerable, each markable as useful. The input at the bottom writes a comment,
// or a reply to the comment whose reply button was tapped until the keyboard goes with the input
// empty. A failed load shows nothing; a failed send says so (kCommentFailedText) and keeps what
// was typed, with its reply target, for another try. Main thread only.
class IWCommentListViewController : public IWBaseViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate,
                                    public IWCommentListTableViewCellDelegate {
public:
    static constexpr double kEstimatedRowHeight = 64;
    static constexpr double kInputBarHeight = 50;
    static constexpr const char* kPlaceholder = "说点什么";
    static constexpr const char* kReplyPlaceholderPrefix = "回复";
    static constexpr const char* kEmptyCommentText = "说点什么吧！";
    static constexpr const char* kCommentFailedText = "评论失败，请重试！";

    KIT_TYPE_NAME(IWCommentListViewController)

    int64_t cmntLinkId() const { return cmntLinkId_; }
    void setCmntLinkId(int64_t id) { cmntLinkId_ = id; }
    std::shared_ptr<IWCommentListEngine> engine() const { return engine_; }
    std::shared_ptr<kit::TableView> tableView() const { return tableView_; }
    std::shared_ptr<kit::TextView> cmntTextView() const { return cmntTextView_; }
    std::shared_ptr<kit::Button> sendButton() const { return sendButton_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void refreshAction();
    void loadAction();
    void cmntSendBtnClick();
    void keyboardWillBeHiddenAction();

    // Rows.
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;

    // Cells. A tap from a cell that is no longer in the table is ignored.
    void replyBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) override;
    void showAllCmntBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) override;
    void showAllReplyBtnClick(IWCommentListTableViewCell& cell, kit::Button& button) override;
    void usefulBtnClick(IWCommentListTableViewCell& cell, bool useful, bool sendVote) override;

private:
    std::shared_ptr<IWCommentListDetailModel> modelOf(IWCommentListTableViewCell& cell);
    void resetReplyTarget();

    int64_t cmntLinkId_ = 0;
    std::shared_ptr<IWCommentListEngine> engine_;
    std::shared_ptr<kit::TableView> tableView_;
    std::shared_ptr<kit::TextView> cmntTextView_;
    std::shared_ptr<kit::Button> sendButton_;
    kit::ObserverToken keyboardObserver_;
};
