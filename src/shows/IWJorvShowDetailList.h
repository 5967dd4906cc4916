#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "shows/IWJorvShowDetailAction.h"
#include "shows/IWJorvShowDetailEngine.h"

// The show detail's table below the video: a section of the first comments when there are any,
// then the related shows two to a row, from the engine's lists; section headers and footers that
// scroll with the content. The comment section's header ("commentsHeader") shows the comment
// count ("commentCount"), its footer ("commentsFooter") the way to all comments ("moreComments");
// the related shows have their header ("relatedHeader"); a related show's button sends
// relatedShow with itself (its tag is the show). Its views are laid out by frames.
class IWJorvShowDetailList : public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_small";
    static constexpr double kEstimatedRowHeight = 44;
    static constexpr double kHeaderHeight = 25;
    static constexpr double kFooterHeight = 44;

    // The list serves table; engine is read at each reload.
    // width: the table's, for its section views.
    static std::shared_ptr<IWJorvShowDetailList> create(
        kit::TableView& table, double width, std::shared_ptr<IWJorvShowDetailEngine> engine,
        IWJorvShowDetailActionSink send);

    void setCommentCount(const std::optional<std::string>& count);

    size_t numberOfSections(kit::TableView&) override;
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<double> heightForHeader(kit::TableView&, size_t section) override;
    std::optional<double> heightForFooter(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForHeader(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForFooter(kit::TableView&, size_t section) override;
    // Keeps the section headers and footers scrolling with the content.
    void didScroll(kit::ScrollView& scrollView) override;

private:
    bool hasComments() const;
    size_t recommendRows() const;

    std::shared_ptr<IWJorvShowDetailEngine> engine_;
    IWJorvShowDetailActionSink send_;
    std::shared_ptr<kit::View> cmntTableHeaderView_;
    std::shared_ptr<kit::Label> cmntCountLabel_;
    std::shared_ptr<kit::View> cmntTabelFooterView_;
    std::shared_ptr<kit::View> recommendTableHeaderView_;
};
