/*
 * Lists the photo library's albums in two sections: the four smart albums first, then the user's
 * own albums. Each row shows the album's name, its photo count and a thumbnail of its last photo.
 * Album contents are fetched into smart_ and user_, fetched again on every library change, and the
 * table then reloads. Choosing a non-empty album pushes a photo grid over it, and the grid's
 * picked photos are handed to photosCallback_.
 */
#include "publishing/IWRootAlbumListViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "publishing/MyTableViewCell.h"

// Read by row in section 0, so the four names follow the SmartAlbum order that smart_ is indexed
// by.
const std::array<const char*, 4>& IWRootAlbumListViewController::namesArray() {
    static const std::array<const char*, 4> names = {"所有照片", "最近添加", "屏幕快照",
                                                     "个人收藏"};
    return names;
}

void IWRootAlbumListViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());
    // The table starts 64 points down the root view and fills the rest of the screen's height.
    tableview_ = std::make_shared<kit::TableView>(
        kit::Rect{{0, 64}, {screen.size.width, screen.size.height - 64}});
    root->addSubview(tableview_);
    setView(root);
}

void IWRootAlbumListViewController::viewDidLoad() {
    setTitle(std::string("照片"));
    navigationItem().setRightBarButtonItem(std::make_shared<kit::BarButtonItem>(
        std::string("取消"),
        kit::whileAlive(this, [](IWRootAlbumListViewController& s, kit::BarButtonItem&) {
            s.dismissAction();
        })));
    engine_->observeChanges(
        kit::whileAlive(this, [](IWRootAlbumListViewController& s) { s.photoLibraryDidChange(); }));
    // The lists are filled before the table is given this screen as its data source and delegate.
    rebuild();
    auto self = std::static_pointer_cast<IWRootAlbumListViewController>(shared_from_this());
    tableview_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    tableview_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
}

void IWRootAlbumListViewController::rebuild() {
    smart_ = engine_->smartAlbums();
    user_ = engine_->userAlbums();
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
    const std::string name = ip.section == 0 ? namesArray().at(ip.row) : user_.at(ip.row).title;
    // The count is the album's photo count, so an album named A with 12 photos reads "A (12)".
    return name + " (" + std::to_string(rowAssets(ip).count()) + ")";
}

std::shared_ptr<kit::TableViewCell> IWRootAlbumListViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& ip) {
    auto cell = MyTableViewCell::create({{0, 0}, {table.bounds().size.width, kRowHeight}});
    cell->cellTitleLabel()->setText(rowTitle(ip));
    const auto& assets = rowAssets(ip);
    if (assets.empty()) {
        // An empty album shows the placeholder and asks for no thumbnail.
        cell->cellImageview()->setImage(kit::Image::named("iw_none"));
        return cell;
    }
    std::weak_ptr<MyTableViewCell> weakCell = cell;
    // The last photo stands for the album; in the all-photos row, which is fetched oldest first,
    // that is the newest photo.
    engine_->thumbnail(assets.lastObject(), kit::ImageContentMode::aspectFill,
                       [weakCell](kit::Result<std::shared_ptr<const kit::Image>> image) {
                           // The cell is held weakly, so an answer that arrives after the cell is
                           // gone is ignored; a failed read leaves the image unset.
                           if (auto c = weakCell.lock(); c && image.ok())
                               c->cellImageview()->setImage(image.value());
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
    // The grid gets the selection limit this screen was given, along with the album's photos.
    auto grid = std::make_shared<IWShowAndPickerViewController>(selectedAmount_);
    grid->setPhotoResult(assets);
    grid->getSelectedPhotosBack(
        kit::whileAlive(this, [](IWRootAlbumListViewController& s, const IWPickedPhotos& photos) {
            // Picked photos are forwarded only when a callback has been set.
            if (s.photosCallback_) s.photosCallback_(photos);
        }));
    // Outside a navigation controller the grid is built but never shown.
    if (auto nav = navigationController()) nav->push(grid, true);
}

void IWRootAlbumListViewController::dismissAction() {
    // Closes the navigation holding this list when there is one, otherwise only this screen.
    if (auto nav = navigationController())
        nav->dismiss(true);
    else
        dismiss(true);
}
