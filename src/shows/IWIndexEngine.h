#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/base/Completion.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "records/IWUser.h"

// The recommended feed's data: the rows loaded so far, ten a page, and the page to ask for next.
// Main thread only; an answer that comes after the engine has gone is dropped.
class IWIndexEngine : public std::enable_shared_from_this<IWIndexEngine> {
public:
    using Rows = std::vector<IWRespJorvShowRecommendListDetail>;
    static constexpr int64_t kPageSize = 10;

    // What a page brought beside its rows: whether the list has ended (the page was not full).
    struct Page {
        bool end = false;
    };

    // The first page again; its rows replace the list and the next page becomes 1. A failure
    // leaves rows and page as they were.
    void refresh(kit::Completion<Page> done);
    // The next page, appended.
    void loadMore(kit::Completion<Page> done);
    // Asks the device for a fix now, so that a cached one exists by the time the scenic and
    // share screens look for it.
    void warmUpLocation();
    // The signed-in user, whose avatar the bar shows; nullptr when nobody is. May fetch the
    // user, blocking.
    std::shared_ptr<IWUser> user() const;

    const Rows& rows() const { return rows_; }
    int64_t page() const { return page_; }  // the next page to load

private:
    void request(int64_t page, bool replace, kit::Completion<Page> done);

    Rows rows_;
    int64_t page_ = 0;
};
