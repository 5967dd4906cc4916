/*
 * Runs the screen that lists one comment link's comments above a fixed input bar for writing a
 * comment or a reply. loadView builds the table and the bar; viewDidLoad then creates the engine
 * from cmntLinkId_, registers both cell styles, attaches the refresh header and the auto-loading
 * footer, and starts the first refresh. Each load's answer reloads the table and settles the
 * header and footer. The text view's tag holds the reply target, a comment id or 0 for a plain
 * comment. Cell taps come back through the cell delegate, which finds the row's model and marks it
 * or reloads the table.
 */
#include "shows/IWCommentListViewController.h"
#include "kit/base/WhileAlive.h"
#include "ui/ScrollInsets.h"

#include "kit/graphics/Color.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "ui/StringIW.h"
#include "ui/TextViewPlaceholder.h"
#include "ui/Toast.h"

namespace {

// A screen's short reports stay a little over a second and a half.
constexpr IW::ToastStyle kToastStyle{std::chrono::milliseconds(1600), std::nullopt, std::nullopt};

}  // namespace

void IWCommentListViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    const kit::Rect screen = kit::Screen::main().bounds();
    root->setFrame(screen);
    root->setBackgroundColor(kit::Color::white());
    // The table gets the screen height less the bar, and the bar takes the rest. On an 812-high
    // screen the table is 762 high and the bar sits at y 762, 50 high; the constraints below then
    // keep both tied to the view's bottom.
    const double tableHeight = screen.size.height - kInputBarHeight;
    tableView_ = std::make_shared<kit::TableView>(kit::Rect{0, 0, screen.size.width, tableHeight});
    tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    root->addSubview(tableView_);
    // Pinned to the view's edges: under a navigation bar the view is shorter than the screen.
    tableView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(0);
        make.left().equalTo(0);
        make.width().equalTo(screen.size.width);
        make.bottom().equalTo(root->bottomAnchor()).offset(-kInputBarHeight);
    });

    auto bar =
        std::make_shared<kit::View>(kit::Rect{0, tableHeight, screen.size.width, kInputBarHeight});
    bar->setBackgroundColor(kit::Color::white(0.96));
    root->addSubview(bar);
    // Held to the view's bottom rather than at its first frame, so the bar stays under the table
    // when the view is shorter than the screen.
    bar->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(0);
        make.width().equalTo(screen.size.width);
        make.height().equalTo(kInputBarHeight);
        make.bottom().equalTo(root->bottomAnchor());
    });
    // The text view and the send button share the bar. On a 375-wide screen the text view spans 10
    // to 305, the button spans 311 to 365, and both are 36 high (50 less 7 above and below).
    cmntTextView_ = std::make_shared<kit::TextView>(
        kit::Rect{10, 7, screen.size.width - 80, kInputBarHeight - 14});
    cmntTextView_->setFont(kit::Font::systemFont(14));
    bar->addSubview(cmntTextView_);
    sendButton_ = std::make_shared<kit::Button>(
        kit::Rect{screen.size.width - 64, 7, 54, kInputBarHeight - 14});
    sendButton_->setTitle("发送");
    sendButton_->addAction(kit::ControlEvent::touchUpInside,
                           kit::whileAlive(this, [](IWCommentListViewController& self,
                                                    kit::Control&) { self.cmntSendBtnClick(); }));
    bar->addSubview(sendButton_);
}

void IWCommentListViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    // The scene's title keeps the navigation bar, and with it the way back, on this screen.
    setTitle("全部评论");
    IW::insetBelowNavigationBar(*tableView_);
    // The engine is built once, from the link id as it stands now. setCmntLinkId must come before
    // the view loads; a later change never reaches the engine.
    engine_ = IWCommentListEngine::initWithCmntLinkId(cmntLinkId_);
    auto self = std::static_pointer_cast<IWCommentListViewController>(shared_from_this());
    tableView_->setRowHeight(kit::TableView::automaticDimension);
    tableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    // Both are handed over as weak pointers, so the table does not keep the screen alive.
    // shared_from_this needs the screen to be owned by a shared_ptr at this point.
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    // Both identifiers are registered, so a dequeue for either style can always make a cell of the
    // matching layout.
    for (const char* identifier :
         {IWCommentListTableViewCell::kIdentifier, IWCommentListTableViewCell::kReplyIdentifier}) {
        tableView_->registerCell(
            identifier, [identifier] { return IWCommentListTableViewCell::make(identifier); });
    }
    IW::setPlaceholder(*cmntTextView_, kPlaceholder);
    auto header = kit::RefreshHeader::attach(
        *tableView_, kit::whileAlive(this, &IWCommentListViewController::refreshAction));
    kit::AutoRefreshFooter::attach(*tableView_,
                                   kit::whileAlive(this, &IWCommentListViewController::loadAction));
    // The header's action is refreshAction, so the first page is asked for without the user having
    // to pull.
    header->beginRefreshing();
    // The token goes with the screen, and with it the observation.
    keyboardObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextView::keyboardWillHideNotification, nullptr,
        kit::whileAlive(this, [](IWCommentListViewController& me, const kit::Notification&) {
            me.keyboardWillBeHiddenAction();
        }));
}

void IWCommentListViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    // Off only while this screen shows, since the bar carries its own send button;
    // viewWillDisappear turns the shared manager's toolbar back on for the other screens.
    kit::KeyboardManager::shared().setEnableAutoToolbar(false);
}

void IWCommentListViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    kit::KeyboardManager::shared().setEnableAutoToolbar(true);
}

void IWCommentListViewController::refreshAction() {
    // true asks for the first page again. On success the table reloads; on failure the rows shown
    // stay. The header always stops. The footer is either marked as ended (the answer's value is
    // true) or reset, so that it can load again after an earlier end. A failed refresh also resets
    // it, because valueOr gives false.
    engine_->loadCmntList(
        true, kit::whileAlive(this, [](IWCommentListViewController& self, kit::Result<bool> page) {
            auto& table = *self.tableView_;
            if (page) table.reloadData();
            if (auto header = kit::RefreshHeader::of(table)) header->endRefreshing();
            if (auto footer = kit::AutoRefreshFooter::of(table)) {
                if (page.valueOr(false))
                    footer->endRefreshingWithNoMoreData();
                else
                    footer->resetNoMoreData();
            }
        }));
}

// false asks for the next page. A failure leaves the table as it was but still stops the footer,
// so that scrolling to the end can try again. A last page marks the footer as having no more data.
void IWCommentListViewController::loadAction() {
    engine_->loadCmntList(
        false, kit::whileAlive(this, [](IWCommentListViewController& self, kit::Result<bool> page) {
            auto& table = *self.tableView_;
            if (page) table.reloadData();
            if (auto footer = kit::AutoRefreshFooter::of(table)) {
                if (page.valueOr(false))
                    footer->endRefreshingWithNoMoreData();
                else
                    footer->endRefreshing();
            }
        }));
}

size_t IWCommentListViewController::numberOfRows(kit::TableView&, size_t) {
    // Zero rows until viewDidLoad has created the engine.
    return engine_ ? engine_->cmntList().size() : 0;
}

std::shared_ptr<kit::TableViewCell> IWCommentListViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& ip) {
    // at throws if the table asks for a row beyond the list.
    auto model = engine_->cmntList().at(ip.row);
    // A comment with a reply_id takes the reply style; only that layout has the quoted-comment
    // label.
    const char* identifier = model->reply_id ? IWCommentListTableViewCell::kReplyIdentifier
                                             : IWCommentListTableViewCell::kIdentifier;
    auto cell = std::dynamic_pointer_cast<IWCommentListTableViewCell>(
        table.dequeueReusableCell(identifier));
    // A dequeue that returns nothing, or a cell of another type, falls back to a fresh cell.
    if (!cell) cell = IWCommentListTableViewCell::make(identifier);
    // A comment without an id always shows as unmarked, since the engine is asked only about ids.
    cell->setData(model, model->cmnt_id && engine_->isCmntUseful(*model->cmnt_id));
    // Set again on every fill, because a reused cell may have served another table's screen.
    cell->setDelegate(std::weak_ptr<IWCommentListTableViewCellDelegate>(
        std::static_pointer_cast<IWCommentListViewController>(shared_from_this())));
    return cell;
}

std::shared_ptr<IWCommentListDetailModel> IWCommentListViewController::modelOf(
    IWCommentListTableViewCell& cell) {
    // Returns nullptr when the cell is no longer in the table, or when its row lies past a list
    // that shrank before the table reloaded.
    auto ip = tableView_->indexPathForCell(cell);
    if (!ip || ip->row >= engine_->cmntList().size()) return nullptr;
    return engine_->cmntList()[ip->row];
}

void IWCommentListViewController::replyBtnClick(IWCommentListTableViewCell& cell, kit::Button&) {
    auto model = modelOf(cell);
    if (!model) return;
    // The comment's id becomes the reply target; a comment without an id gives 0, which sends a
    // plain comment. For the nickname Ann the placeholder reads 回复Ann：.
    cmntTextView_->setTag(model->cmnt_id.value_or(0));
    IW::setPlaceholder(*cmntTextView_,
                       kReplyPlaceholderPrefix + model->nick_name.value_or("") + "：");
    cmntTextView_->becomeFirstResponder();
}

void IWCommentListViewController::showAllCmntBtnClick(IWCommentListTableViewCell& cell,
                                                      kit::Button&) {
    auto model = modelOf(cell);
    if (!model) return;
    // The flag lives on the model, so the expansion survives cell reuse. The whole table reloads
    // so that the automatic row heights are measured again.
    model->showAllCmnt = true;
    tableView_->reloadData();
}

void IWCommentListViewController::showAllReplyBtnClick(IWCommentListTableViewCell& cell,
                                                       kit::Button&) {
    auto model = modelOf(cell);
    if (!model) return;
    model->showAllReply = true;
    tableView_->reloadData();
}

void IWCommentListViewController::usefulBtnClick(IWCommentListTableViewCell& cell, bool useful,
                                                 bool sendVote) {
    // The model is taken from the cell itself rather than from its index path. Only a comment with
    // an id can be marked.
    auto model = cell.data();
    if (!model || !model->cmnt_id) return;
    engine_->markCmntUseful(*model->cmnt_id, useful, sendVote);
}

void IWCommentListViewController::resetReplyTarget() {
    cmntTextView_->setTag(0);
    IW::setPlaceholder(*cmntTextView_, kPlaceholder);
}

void IWCommentListViewController::keyboardWillBeHiddenAction() {
    // Clears the target only when one is set and nothing is typed, so a half-written reply keeps
    // its target.
    if (cmntTextView_->tag() != 0 && IW::isEmpty(cmntTextView_->text())) resetReplyTarget();
}

void IWCommentListViewController::cmntSendBtnClick() {
    // The user check comes first. When it fails, nothing is sent and the typed text stays.
    checkUser(kit::whileAlive(this, [](IWCommentListViewController& self, bool ok, IWUC&) {
        if (!ok) return;
        const std::string text = self.cmntTextView_->text();
        if (IW::isEmpty(text)) {
            IW::showToast(self.view(), kEmptyCommentText, kToastStyle);
            return;
        }
        // The tag goes with the text: 0 for a plain comment, otherwise the id of the comment being
        // answered.
        self.engine_->cmnt(
            text, self.cmntTextView_->tag(),
            kit::whileAlive(&self, [](IWCommentListViewController& me, kit::Result<void> sent) {
                // A failed comment keeps what was typed, and so its reply target, for another
                // try; the list is refreshed either way.
                if (sent)
                    me.cmntTextView_->setText("");
                else
                    IW::showToast(me.view(), kCommentFailedText, kToastStyle);
                // The refresh runs after success and failure alike. After a success the cleared
                // input lets keyboardWillBeHiddenAction drop the reply target once the keyboard
                // hides.
                if (auto header = kit::RefreshHeader::of(*me.tableView_)) header->beginRefreshing();
                me.cmntTextView_->resignFirstResponder();
            }));
    }));
}
