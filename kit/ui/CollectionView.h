#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TouchInjector.h"

namespace kit {

class CollectionView;

// The supplementary kind of section headers.
inline constexpr const char* kCollectionElementKindSectionHeader =
    "CollectionElementKindSectionHeader";

// IndexPath's row is the item within its section.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual size_t numberOfSections(CollectionView&) { return 1; }
    virtual size_t numberOfItems(CollectionView&, size_t section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
    // nullptr: no view for that kind.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
        CollectionView&, const std::string& kind, const IndexPath&) {
        (void)kind;
        return nullptr;
    }
};

// The collection view's delegate, with the flow layout's questions; unanswered (nullopt)
// questions take the layout's values.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
    virtual std::optional<Size> sizeForItem(CollectionView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, size_t section) {
        (void)section;
        return std::nullopt;
    }
};

// Items in sections laid out by a flow layout. Only items and headers in view have views: one
// that leaves the view goes to a pool by its reuse identifier and is handed out again (after
// prepareForReuse) before a new one is built. The data is read on the first layout or query
// after the data source is set, and again on reloadData. A tap on an item selects it (or, with
// multiple selection, deselects a selected one) and tells the delegate; selectItem and
// deselectItem tell it nothing. Main thread only.
class CollectionView : public ScrollView {
public:
    using CellBuilder = std::function<std::shared_ptr<CollectionViewCell>()>;
    using ViewBuilder = std::function<std::shared_ptr<CollectionReusableView>()>;

    explicit CollectionView(Rect frame = {}, CollectionViewFlowLayout layout = {});
    KIT_TYPE_NAME(CollectionView)
    void describeDetails(std::vector<std::string>& out) const override;

    const CollectionViewFlowLayout& layout() const { return layout_; }
    void setLayout(CollectionViewFlowLayout layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const;

    void registerCell(const std::string& identifier, CellBuilder builder);
    void registerSupplementaryView(const std::string& kind, const std::string& identifier,
                                   ViewBuilder builder);
    // A pooled view (prepared for reuse) or a new one; nullptr when nothing is registered.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                            const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
        const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

    void reloadData();  // clears the selection
    size_t numberOfSections();
    size_t numberOfItems(size_t section);

    // In content coordinates; nullopt for an item or header that does not exist.
    std::optional<Rect> frameForItem(const IndexPath& indexPath);
    std::optional<Rect> frameForHeader(size_t section);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);

    // Views in view only.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionReusableView> headerForSection(size_t section);

    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool multiple) { multiple_ = multiple; }
    // In the order they were selected (the platform promises no order).
    std::vector<IndexPath> indexPathsForSelectedItems() const { return selected_; }
    bool isSelected(const IndexPath& indexPath) const;
    void selectItem(const IndexPath& indexPath, bool animated, bool scrollToIt = false);
    void deselectItem(const IndexPath& indexPath, bool animated);

    void scrollToItem(const IndexPath& indexPath);  // as far as needed to show it whole
    // Test driver: scrolls the item into view and taps its middle through the touch injector.
    TouchInjector::Result tapItem(const IndexPath& indexPath);

    void setFrame(Rect frame) override;
    void setBounds(Rect bounds) override;
    void layoutSubviews() override;

private:
    struct Section {
        std::optional<Rect> header;
        std::vector<Rect> items;
    };
    // A pooled view under the key, prepared for reuse; nullptr when the pool is empty.
    std::shared_ptr<CollectionReusableView> takeFromPool(const std::string& key);
    void ensureLoaded();
    void readData();
    void computeLayout();
    void tile();
    void discardShownViews();
    void handleTap(Point point);
    bool isValid(const IndexPath& indexPath) const;

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::map<std::string, CellBuilder> cellBuilders_;
    std::map<std::string, ViewBuilder> viewBuilders_;  // kind + '\n' + identifier
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
    std::vector<size_t> counts_;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<size_t, std::shared_ptr<CollectionReusableView>> visibleHeaders_;
    std::vector<IndexPath> selected_;
    bool multiple_ = false;
    bool needsReload_ = true;
    bool tiling_ = false;
};

}  // namespace kit
