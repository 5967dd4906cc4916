#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/photos/PhotoAsset.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/ViewController.h"
#include "publishing/IWPhotoPickingEngine.h"
#include "publishing/IWUIImageWithMoreInfo.h"

// The photo grid: the photos of an album (all photos unless one is given) in rows; the user
// ticks up to maxAmount of them and confirms in the bar that slides up while any is ticked. The
// picked photos go to photosCallback in the order they were ticked, then the presented
// navigation closes. Ticks follow the photos themselves: a change of the library keeps the
// ticks of the photos still there and drops those of deleted ones. The library is asked through
// the screen's engine. Main thread only.
class IWShowAndPickerViewController : public kit::ViewController,
                                      public kit::CollectionViewDataSource,
                                      public kit::CollectionViewDelegate {
public:
    using PhotosCallback = std::function<void(const IWPickedPhotos& photos)>;
    static constexpr double kBarHeight = 44;
    // The grid starts below the status and navigation bars, which the kit does not inset
    // scroll views under.
    static constexpr double kNaviHeight = 64;
    static constexpr double kBarAnimation = 0.3;
    static constexpr const char* kLimitAlertFormat = "最多只能选择%lld张";

    // The limit clamped to 1..9.
    explicit IWShowAndPickerViewController(int64_t youWantSelectedPhtotsAmount);
    KIT_TYPE_NAME(IWShowAndPickerViewController)

    void loadView() override;
    void viewDidLoad() override;

    void setPhotoResult(kit::FetchResult<kit::Asset> result) { photoResult_ = std::move(result); }
    void getSelectedPhotosBack(PhotosCallback callback) { photosCallback_ = std::move(callback); }
    const PhotosCallback& photosCallback() const { return photosCallback_; }

    // Actions.
    void selectedOverAndCallback();
    void dismissAction();
    // The library changed (on the main loop, from the engine).
    void photoLibraryDidChange();

    // Grid.
    size_t numberOfItems(kit::CollectionView&, size_t section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItem(kit::CollectionView&,
                                                         const kit::IndexPath&) override;
    void didSelectItem(kit::CollectionView&, const kit::IndexPath&) override;
    std::optional<kit::Size> sizeForItem(kit::CollectionView&, const kit::IndexPath&) override;

    // State and views, for tests and the tour.
    int64_t maxAmount() const { return maxAmount_; }
    const kit::FetchResult<kit::Asset>& allPhotosResult() const { return allPhotosResult_; }
    const std::vector<bool>& imageArray() const { return imageArray_; }
    const std::vector<kit::AssetPtr>& selectedImagesArray() const { return selectedImagesArray_; }
    bool isConfirming() const { return confirming_; }
    // The spinner shown while the picked photos load; null when none is.
    const std::shared_ptr<kit::ProgressHUD>& confirmIndicator() const { return confirmIndicator_; }
    static constexpr const char* kUnreadablePhotoText = "有照片无法读取，请重新选择";
    static constexpr kit::Duration kUnreadableToastDuration = std::chrono::milliseconds(1600);
    kit::Size itemSize() const { return itemSize_; }
    const std::shared_ptr<kit::CollectionView>& collectionview() const { return collectionview_; }
    const std::shared_ptr<kit::View>& showAndSureBtnView() const { return showAndSureBtnView_; }
    const std::shared_ptr<kit::Button>& OKButton() const { return OKButton_; }
    const std::shared_ptr<kit::Label>& amountLabel() const { return amountLabel_; }
    const std::shared_ptr<IWPhotoPickingEngine>& engine() const { return engine_; }

private:
    void buildGrid();
    void buildBar();
    void loadPhotos();
    void toggle(size_t index);
    void slideBar();
    void animateBadge();
    void finishConfirming(const IWPickedPhotos& photos);
    void abandonConfirming();

    int64_t maxAmount_;
    std::shared_ptr<IWPhotoPickingEngine> engine_ = IWPhotoPickingEngine::create();
    kit::FetchResult<kit::Asset> photoResult_;
    kit::FetchResult<kit::Asset> allPhotosResult_;
    std::vector<bool> imageArray_;
    std::vector<kit::AssetPtr> selectedImagesArray_;
    PhotosCallback photosCallback_;
    kit::Size itemSize_;
    bool confirming_ = false;
    bool fromAlbum_ = false;
    std::shared_ptr<kit::ProgressHUD> confirmIndicator_;

    std::shared_ptr<kit::CollectionView> collectionview_;
    std::shared_ptr<kit::View> showAndSureBtnView_;
    std::shared_ptr<kit::Button> OKButton_;
    std::shared_ptr<kit::Label> amountLabel_;
};
