#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Completion.h"
#include "shows/IWCommentListDetailModel.h"

// The comments of one comment link, page by page, for the comment list screen, and what the
// screen does with them: writing a comment or a reply, and the useful votes this device keeps.
// Main thread only; each completion runs once on the main loop. A request in flight keeps the
// engine until its answer has been applied.
class IWCommentListEngine : public std::enable_shared_from_this<IWCommentListEngine> {
public:
    static constexpr int64_t kPageSize = 10;
    // Whether the list has ended: the page was not full.
    using LoadCompletion = kit::Completion<bool>;

    explicit IWCommentListEngine(int64_t cmntLinkId) : cmntLinkId_(cmntLinkId) {}
    static std::shared_ptr<IWCommentListEngine> initWithCmntLinkId(int64_t cmntLinkId) {
        return std::make_shared<IWCommentListEngine>(cmntLinkId);
    }

    int64_t cmntLinkId() const { return cmntLinkId_; }
    int64_t page() const { return page_; }  // the next page to load
    // Shared with the rows that show them: a row's useful vote changes its comment's count.
    const std::vector<std::shared_ptr<IWCommentListDetailModel>>& cmntList() const {
        return cmntList_;
    }

    // A refresh asks for page 0 and replaces the list; otherwise the next page is appended. A
    // failure changes neither the list nor the page.
    void loadCmntList(bool refresh, LoadCompletion done);

    // Writes text on the comment link, as a reply to parentCmntId when there is one (not 0).
    void cmnt(const std::string& text, int64_t parentCmntId, kit::Completion<void> done);

    // Whether this device has marked the comment useful.
    bool isCmntUseful(int64_t cmntId) const;
    // Keeps the mark on this device, following the row's button. A vote goes to the server only
    // when sendVote: no endpoint withdraws one, and a row sends one per filling. Its answer
    // changes nothing shown.
    void markCmntUseful(int64_t cmntId, bool useful, bool sendVote);

private:
    int64_t cmntLinkId_;
    int64_t page_ = 0;
    std::vector<std::shared_ptr<IWCommentListDetailModel>> cmntList_;
};
