#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/IndexPath.h"

namespace kit {

class TableView;
class TableViewCell;

// What a table shows. The table asks for cells only for rows that come into view.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfSections(TableView&) { return 1; }
    virtual size_t numberOfRows(TableView&, size_t section) = 0;
    // Usually a cell from the table's dequeueReusableCell; must not be nullptr.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooter(TableView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
};

}  // namespace kit
