#pragma once
#include <memory>
#include <optional>

#include "app/IWBaseViewController.h"
#include "capture/IWVideoChoiceViewControllerDelegate.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "storage/IWVideoManagerEngine.h"

// The clip choice: every clip recorded on the device in a grid, one section per day (UTC days,
// newest first) under a header with the day and a button for the whole day. Done hands the
// chosen rows to the delegate and closes; close just closes. Main thread only.
class IWVideoChoiceViewController : public IWBaseViewController,
                                    public kit::CollectionViewDataSource,
                                    public kit::CollectionViewDelegate {
public:
    static constexpr double kHeaderHeight = 40;
    static constexpr double kBarHeight = 64;

    KIT_TYPE_NAME(IWVideoChoiceViewController)

    void loadView() override;
    void viewDidLoad() override;

    // w = screen width / (4 from 414 points on, else 3) - 12; h = 0.75 w.
    static kit::Size cellSizeForScreenWidth(double width);

    IWVideoManagerEngine& engine() { return engine_; }
    kit::Size cellSize() const { return cellSize_; }
    const std::shared_ptr<kit::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<kit::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<kit::Button>& closeButton() const { return closeButton_; }
    std::shared_ptr<IWVideoChoiceViewControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<IWVideoChoiceViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void sectionSelectBtnClick(kit::Button& button);
    void doneBtnClick();
    void closeBtnClick();

    // Grid.
    size_t numberOfSections(kit::CollectionView&) override;
    size_t numberOfItems(kit::CollectionView&, size_t section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItem(kit::CollectionView&,
                                                         const kit::IndexPath&) override;
    std::shared_ptr<kit::CollectionReusableView> viewForSupplementaryElement(
        kit::CollectionView&, const std::string& kind, const kit::IndexPath&) override;
    void didSelectItem(kit::CollectionView&, const kit::IndexPath&) override;
    void didDeselectItem(kit::CollectionView&, const kit::IndexPath&) override;
    std::optional<kit::Size> sizeForItem(kit::CollectionView&, const kit::IndexPath&) override;

private:
    std::optional<IWDBJvVideos> rowAt(const kit::IndexPath& indexPath) const;
    void markItem(const kit::IndexPath& indexPath, bool selected);

    IWVideoManagerEngine engine_;
    kit::Size cellSize_;
    std::shared_ptr<kit::CollectionView> collectionView_;
    std::shared_ptr<kit::Button> doneButton_;
    std::shared_ptr<kit::Button> closeButton_;
    std::weak_ptr<IWVideoChoiceViewControllerDelegate> delegate_;
};
