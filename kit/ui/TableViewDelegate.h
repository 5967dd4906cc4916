#pragma once
#include <cstddef>
#include <memory>
#include <optional>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"

namespace kit {

class TableView;
class TableViewCell;

// A table's delegate is its scroll view delegate too. Heights left unanswered (nullopt) are the
// table's own (rowHeight, sectionHeaderHeight, sectionFooterHeight).
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeader(TableView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooter(TableView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
    // Views for section headers and footers; nullptr: a label with the data source's title.
    virtual std::shared_ptr<View> viewForHeader(TableView&, size_t section) {
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooter(TableView&, size_t section) {
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
};

}  // namespace kit
