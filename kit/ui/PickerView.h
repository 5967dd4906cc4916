#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class PickerView;

// What a picker shows: columns ("components") of rows with titles.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual size_t numberOfComponents(PickerView&) = 0;
    virtual size_t numberOfRows(PickerView&, size_t component) = 0;
    virtual std::string titleForRow(PickerView&, size_t row, size_t component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // A user turned a column to a row (selectRow() by code does not tell).
    virtual void didSelectRow(PickerView&, size_t row, size_t component) {
        (void)row;
        (void)component;
    }
};

// The spinning-wheel picker: one selected row per column. Headless: a test turns a column with
// spin(), which selects the row and tells the delegate as a user's turn does.
class PickerView : public View {
public:
    using View::View;
    KIT_TYPE_NAME(PickerView)
    void describeDetails(std::vector<std::string>& out) const override;

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> source);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    size_t numberOfComponents();
    size_t numberOfRows(size_t component);
    // The selected row of a column; 0 for a column that has just been reloaded.
    size_t selectedRow(size_t component) const;
    // Out-of-range rows are clamped to the last row; a column without rows selects 0.
    void selectRow(size_t row, size_t component);
    void reloadComponent(size_t component);  // reads the column again and selects its first row
    void reloadAllComponents();
    // A user's turn: selects and tells the delegate. False when the column or row is not there.
    bool spin(size_t row, size_t component);

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<size_t> selected_;
};

}  // namespace kit
