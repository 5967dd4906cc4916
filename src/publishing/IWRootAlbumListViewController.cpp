#include "publishing/IWRootAlbumListViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "publishing/MyTableViewCell.h"

class IWRootAlbumListViewController::LibraryRelay : public kit::PhotoLibraryChangeObserver {
public:
    explicit LibraryRelay(std::weak_ptr<kit::ViewController> screen) : screen_(std::move(screen)) {}
    void photoLibraryDidChange(const kit::PhotoLibraryChange&) override {
        kit::dispatchMain([screen = screen_] {
            if (auto s = std::static_pointer_cast<IWRootAlbumListViewController>(screen.lock()))
                s->photoLibraryDidChange();
        });
    }

private:
    std::weak_ptr<kit::ViewController> screen_;
};

namespace {

// The smart albums of the first section, by what they are.
const kit::AssetCollectionSubtype kSmartRows[] = {
    kit::AssetCollectionSubtype::smartAlbumUserLibrary,
    kit::AssetCollectionSubtype::smartAlbumRecentlyAdded,
    kit::AssetCollectionSubtype::smartAlbumScreenshots,
    kit::AssetCollectionSubtype::smartAlbumFavorites,
};

}  // namespace

const std::array<const char*, 4>& IWRootAlbumListViewController::namesArray() {
    static const std::array<const char*, 4> names = {"所有照片", "最近添加", "屏幕快照",
                                                     "个人收藏"};
    return names;
}

IWRootAlbumListViewController::~IWRootAlbumListViewController() {
    if (relay_) kit::PhotoLibrary::shared().unregisterChangeObserver(relay_.get());
}

void IWRootAlbumListViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());
    tableview_ = std::make_shared<kit::TableView>(
        kit::Rect{{0, 64}, {screen.size.width, screen.size.height - 64}});
    root->addSubview(tableview_);
    setView(root);
}

void IWRootAlbumListViewController::viewDidLoad() {
    setTitle(std::string("照片"));
    auto weak = std::weak_ptr<kit::ViewController>(weak_from_this());
    navigationItem().setRightBarButtonItem(std::make_shared<kit::BarButtonItem>(
        std::string("取消"),
        kit::whileAlive(this, [](IWRootAlbumListViewController& s, kit::BarButtonItem&) {
            s.dismissAction();
        })));
    relay_ = std::make_shared<LibraryRelay>(weak);
    kit::PhotoLibrary::shared().registerChangeObserver(relay_);
    rebuild();
    auto self = std::static_pointer_cast<IWRootAlbumListViewController>(shared_from_this());
    tableview_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    tableview_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
}

void IWRootAlbumListViewController::rebuild() {
    auto& library = kit::PhotoLibrary::shared();
    smart_[0] = library.fetchAssets();
    for (size_t i = 1; i < 4; ++i) {
        auto found =
            library.fetchAssetCollections(kit::AssetCollectionType::smartAlbum, kSmartRows[i]);
        smart_[i] = found.empty() ? kit::FetchResult<kit::Asset>()
                                  : library.fetchAssetsInCollection(*found.firstObject());
    }
    user_.clear();
    for (const auto& collection : library.fetchTopLevelUserCollections()) {
        if (collection->isFolder) continue;  // a folder holds albums, no photos of its own
        user_.push_back({collection, library.fetchAssetsInCollection(*collection)});
    }
}

void IWRootAlbumListViewController::photoLibraryDidChange() {
    rebuild();
    tableview_->reloadData();
}

size_t IWRootAlbumListViewController::numberOfRows(kit::TableView&, size_t section) {
    return section == 0 ? smart_.size() : user_.size();
}

const kit::FetchResult<kit::Asset>& IWRootAlbumListViewController::rowAssets(
    const kit::IndexPath& ip) const {
    return ip.section == 0 ? smart_.at(ip.row) : user_.at(ip.row).assets;
}

std::string IWRootAlbumListViewController::rowTitle(const kit::IndexPath& ip) const {
    const std::string name =
        ip.section == 0 ? namesArray().at(ip.row) : user_.at(ip.row).collection->localizedTitle;
    return name + " (" + std::to_string(rowAssets(ip).count()) + ")";
}

std::shared_ptr<kit::TableViewCell> IWRootAlbumListViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& ip) {
    auto cell = MyTableViewCell::create({{0, 0}, {table.bounds().size.width, kRowHeight}});
    cell->cellTitleLabel()->setText(rowTitle(ip));
    const auto& assets = rowAssets(ip);
    if (assets.empty()) {
        cell->cellImageview()->setImage(kit::Image::named("iw_none"));
        return cell;
    }
    std::weak_ptr<MyTableViewCell> weakCell = cell;
    kit::ImageManager::defaultManager().requestImage(
        assets.lastObject(), {0, 0}, kit::ImageContentMode::aspectFill, std::nullopt,
        [weakCell](std::shared_ptr<const kit::Image> image, const kit::ImageRequestInfo&) {
            if (auto c = weakCell.lock(); c && image) c->cellImageview()->setImage(image);
        });
    return cell;
}

std::optional<std::string> IWRootAlbumListViewController::titleForHeader(kit::TableView&,
                                                                         size_t section) {
    return std::string(section == 0 ? "智能相册" : "个人自定义");
}

std::optional<double> IWRootAlbumListViewController::heightForRow(kit::TableView&,
                                                                  const kit::IndexPath&) {
    return kRowHeight;
}

std::optional<double> IWRootAlbumListViewController::heightForHeader(kit::TableView&, size_t) {
    return kHeaderHeight;
}

void IWRootAlbumListViewController::didSelectRow(kit::TableView& table, const kit::IndexPath& ip) {
    table.deselectRow(ip, false);
    const auto& assets = rowAssets(ip);
    if (assets.empty()) return;  // an empty album opens nothing
    auto grid = std::make_shared<IWShowAndPickerViewController>(selectedAmount_);
    grid->setPhotoResult(assets);
    grid->getSelectedPhotosBack(
        kit::whileAlive(this, [](IWRootAlbumListViewController& s, const IWPickedPhotos& photos) {
            if (s.photosCallback_) s.photosCallback_(photos);
        }));
    if (auto nav = navigationController()) nav->push(grid, true);
}

void IWRootAlbumListViewController::dismissAction() {
    if (auto nav = navigationController())
        nav->dismiss(true);
    else
        dismiss(true);
}
