#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Error.h"
#include "shows/IWCommentListDetailModel.h"

// The comments of one comment link, page by page, for the comment list screen. Main thread only;
// a load in flight keeps the engine until its answer has been applied.
class IWCommentListEngine : public std::enable_shared_from_this<IWCommentListEngine> {
public:
    static constexpr int64_t kPageSize = 10;
    // ok, whether the list has ended (the page was not full), and the failure.
    using LoadCompletion =
        std::function<void(bool ok, bool noMore, std::optional<kit::Error> error)>;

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

private:
    int64_t cmntLinkId_;
    int64_t page_ = 0;
    std::vector<std::shared_ptr<IWCommentListDetailModel>> cmntList_;
};
