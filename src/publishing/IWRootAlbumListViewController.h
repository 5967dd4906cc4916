#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "publishing/IWPhotoPickingEngine.h"
#include "publishing/IWShowAndPickerViewController.h"

// The album list of the photo picker: the device's smart albums (all photos, recently added,
// screenshots, favourites; found by what they are, shown with (0) when the device has no such
// album) and the user's own albums (folders are skipped), each with its count and the
// thumbnail of its last photo. A row opens the photo grid of that album. Rebuilt when the
// library changes. The library is asked through the screen's engine. Main thread only.
class IWRootAlbumListViewController : public kit::ViewController,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate {
public:
    using PhotosCallback = IWShowAndPickerViewController::PhotosCallback;
    static constexpr double kHeaderHeight = 50;
    static constexpr double kRowHeight = 44;

    KIT_TYPE_NAME(IWRootAlbumListViewController)

    void loadView() override;
    void viewDidLoad() override;

    void getParmaterWithYouWantSelectedPhtotsAmount(int64_t amount) { selectedAmount_ = amount; }
    int64_t selectedAmount() const { return selectedAmount_; }
    void setPhotosCallback(PhotosCallback callback) { photosCallback_ = std::move(callback); }
    const PhotosCallback& photosCallback() const { return photosCallback_; }

    void dismissAction();
    void photoLibraryDidChange();  // on the main loop, from the engine

    // Table.
    size_t numberOfSections(kit::TableView&) override { return 2; }
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<std::string> titleForHeader(kit::TableView&, size_t section) override;
    std::optional<double> heightForRow(kit::TableView&, const kit::IndexPath&) override;
    std::optional<double> heightForHeader(kit::TableView&, size_t section) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

    // The row's title: "<name> (<count>)".
    std::string rowTitle(const kit::IndexPath& ip) const;
    const kit::FetchResult<kit::Asset>& rowAssets(const kit::IndexPath& ip) const;
    const std::shared_ptr<kit::TableView>& tableview() const { return tableview_; }
    static const std::array<const char*, 4>& namesArray();
    const std::shared_ptr<IWPhotoPickingEngine>& engine() const { return engine_; }

private:
    void rebuild();

    std::shared_ptr<IWPhotoPickingEngine> engine_ = IWPhotoPickingEngine::create();
    std::array<kit::FetchResult<kit::Asset>, IWPhotoPickingEngine::smartCount> smart_;
    std::vector<IWPhotoPickingEngine::UserAlbum> user_;
    int64_t selectedAmount_ = 9;
    PhotosCallback photosCallback_;
    std::shared_ptr<kit::TableView> tableview_;
};
