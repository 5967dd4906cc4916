#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"
#include "places/IWWaterStreamViewDataSource.h"
#include "places/IWWaterStreamViewDelegate.h"

// A vertical waterfall of equal-width cells of varying height: each element goes into the
// column that is shortest so far. Rectangles are computed once per reload; cells exist only for
// elements that show, and are recycled by reuse identifier as they scroll away. A tap selects
// the cell under the finger. Main thread only.
class IWWaterStreamView : public kit::View, public kit::ScrollViewDelegate {
public:
    // The candidate window of the last layout pass: element indices [start, end).
    struct Range {
        int64_t start = 0;
        int64_t end = 0;
    };

    // Use make(): the scroll view's delegate and tap recogniser refer back to the view.
    static std::shared_ptr<IWWaterStreamView> make();
    IWWaterStreamView();

    KIT_TYPE_NAME(IWWaterStreamView)

    std::shared_ptr<kit::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<IWWaterStreamViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<IWWaterStreamViewDataSource> source) {
        dataSource_ = std::move(source);
    }
    std::shared_ptr<IWWaterStreamViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWWaterStreamViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    uint64_t columnCount() const { return columnCount_; }
    void setColumnCount(uint64_t count);  // below 1 is ignored
    double gutterWidth() const { return gutterWidth_; }
    void setGutterWidth(double width) { gutterWidth_ = width; }
    std::shared_ptr<kit::View> streamHeaderView() const { return header_; }
    void setStreamHeaderView(std::shared_ptr<kit::View> header);  // the old one leaves its parent
    std::shared_ptr<kit::View> streamFooterView() const { return footer_; }
    void setStreamFooterView(std::shared_ptr<kit::View> footer);

    int64_t elementCount() const { return elementCount_; }
    // Every element's rectangle in the scroll view's content, by element index.
    const std::vector<kit::Rect>& elementRects() const { return rects_; }
    // The cells on screen, by element index.
    const std::map<int64_t, std::shared_ptr<kit::TableViewCell>>& visibleViewDictionary() const {
        return visible_;
    }
    size_t reusableCellCount(const std::string& identifier) const;
    Range visibleRange() const { return visibleRange_; }
    int64_t selectedIndex() const { return selectedIndex_; }

    void reloadData();
    // An idle cell of that identifier, taken out of its pool, or nullptr.
    std::shared_ptr<kit::TableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier);
    void relayoutSubViews();

    void setFrame(kit::Rect frame) override;
    void layoutSubviews() override;
    void didScroll(kit::ScrollView& scrollView) override;

private:
    void wire();
    void recycle(const std::shared_ptr<kit::TableViewCell>& cell);
    void selectCellAt(kit::Point contentPoint);
    Range candidateWindow(const kit::Rect& visibleRect) const;

    std::shared_ptr<kit::ScrollView> scrollView_;
    std::weak_ptr<IWWaterStreamViewDataSource> dataSource_;
    std::weak_ptr<IWWaterStreamViewDelegate> delegate_;
    uint64_t columnCount_ = 2;
    double gutterWidth_ = 0;
    std::shared_ptr<kit::View> header_;
    std::shared_ptr<kit::View> footer_;
    int64_t elementCount_ = 0;
    std::vector<kit::Rect> rects_;
    std::vector<uint32_t> columnOf_;
    // Per column, the first and last element it holds (-1 when it holds none).
    std::vector<int64_t> firstOfColumn_;
    std::vector<int64_t> lastOfColumn_;
    std::map<int64_t, std::shared_ptr<kit::TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<kit::TableViewCell>>> reuse_;
    Range visibleRange_;
    int64_t selectedIndex_ = -1;
};
