/*
 * Shows the photos of a given album, or all photos, in a grid, and lets the user tick up to
 * maxAmount_ of them. imageArray_ holds one tick flag per grid index and selectedImagesArray_
 * holds the ticked assets in the order they were ticked; toggle and photoLibraryDidChange keep the
 * two in step. Ticking slides the bottom bar in and animates its count badge. Confirming sets
 * confirming_, asks the engine for the picked photos, then either hands them to photosCallback_
 * and closes, or clears the flag and shows a toast so the user can pick again.
 */
#include "publishing/IWShowAndPickerViewController.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "publishing/MyCollectionCell.h"
#include "ui/Toast.h"

namespace {

// Fills the count badge and colours the "done" label of the bottom bar.
const kit::Color kGreen = kit::Color::fromRGB(9, 187, 7);
const kit::Color kGroupedBackground = kit::Color::fromRGB(239, 239, 244);

}  // namespace

// For example, 0 or a negative amount becomes 1 and 20 becomes 9.
IWShowAndPickerViewController::IWShowAndPickerViewController(int64_t amount)
    : maxAmount_(std::clamp<int64_t>(amount, 1, 9)) {}

void IWShowAndPickerViewController::loadView() {
    // The root view takes the main screen's bounds, so the grid and bar sizes below follow the
    // screen size.
    auto root = std::make_shared<kit::View>(kit::Screen::main().bounds());
    root->setBackgroundColor(kit::Color::white());
    setView(root);
}

void IWShowAndPickerViewController::viewDidLoad() {
    setTitle(std::string("所有照片"));
    navigationItem().setRightBarButtonItem(std::make_shared<kit::BarButtonItem>(
        std::string("取消"),
        kit::whileAlive(this, [](IWShowAndPickerViewController& s, kit::BarButtonItem&) {
            s.dismissAction();
        })));
    engine_->observeChanges(
        kit::whileAlive(this, [](IWShowAndPickerViewController& s) { s.photoLibraryDidChange(); }));
    // A result given through setPhotoResult before the view loads selects album mode; an empty one
    // counts as not given, and the grid then shows all photos.
    fromAlbum_ = !photoResult_.empty();
    loadPhotos();
    // Sized after loadPhotos, so there is one unticked flag per photo before the grid first asks
    // for cells.
    imageArray_.assign(allPhotosResult_.count(), false);
    buildGrid();
    buildBar();
}

void IWShowAndPickerViewController::loadPhotos() {
    // In album mode the grid uses the album snapshot; otherwise it asks the engine afresh, which
    // is how a library change picks up new photos.
    allPhotosResult_ = fromAlbum_ ? photoResult_ : engine_->allPhotosAlbum();
}

void IWShowAndPickerViewController::buildGrid() {
    const kit::Rect bounds = view()->bounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    kit::CollectionViewFlowLayout layout;
    // The item side is 29/120 of the shorter edge, so four items plus three gaps fit a row. With w
    // = 375 in portrait, items are 90.625 wide and gaps 2.5, for 362.5 + 7.5 = 370 of 375.
    if (h > w) {
        layout.minimumInteritemSpacing = w / 150;
        layout.minimumLineSpacing = w / 150;
        itemSize_ = {w * 29 / 120, w * 29 / 120};
    } else {
        layout.minimumInteritemSpacing = h / 100;
        layout.minimumLineSpacing = 5;
        itemSize_ = {h * 29 / 120, h * 29 / 120};
    }
    layout.itemSize = itemSize_;
    // Drops any previous grid so a rebuild never leaves two grids stacked.
    if (collectionview_) collectionview_->removeFromSuperview();
    collectionview_ = std::make_shared<kit::CollectionView>(
        kit::Rect{{0, kNaviHeight}, {w, h - kNaviHeight}}, layout);
    collectionview_->setBackgroundColor(kit::Color::white());
    collectionview_->registerCell(MyCollectionCell::kReuseIdentifier,
                                  [] { return MyCollectionCell::create(); });
    // Inserted at index 0 so the bottom bar, added later, stays drawn above it.
    view()->insertSubview(collectionview_, 0);
    // Needs the controller to be owned by a shared_ptr; it serves as both data source and
    // delegate.
    auto self = std::static_pointer_cast<IWShowAndPickerViewController>(shared_from_this());
    collectionview_->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(self));
    collectionview_->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(self));
}

void IWShowAndPickerViewController::buildBar() {
    const kit::Rect bounds = view()->bounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    // Starts just below the view's bottom edge, out of sight, until slideBar raises it.
    showAndSureBtnView_ = std::make_shared<kit::View>(kit::Rect{{0, h}, {w, kBarHeight}});
    showAndSureBtnView_->setBackgroundColor(kGroupedBackground);
    OKButton_ = std::make_shared<kit::Button>(kit::Rect{{w * 3 / 8, 0}, {w / 4, kBarHeight}});
    OKButton_->addAction(kit::ControlEvent::touchUpInside,
                         kit::whileAlive(this, [](IWShowAndPickerViewController& s, kit::Control&) {
                             s.selectedOverAndCallback();
                         }));
    const double bw = w / 4;
    // The badge is centred a quarter of the way into the button. With w = 320, the button is 80
    // wide and the badge sits at x = 20 - 11 = 9.
    amountLabel_ =
        std::make_shared<kit::Label>(kit::Rect{{bw / 4 - 11, kBarHeight / 2 - 11}, {22, 22}});
    amountLabel_->setBackgroundColor(kGreen);
    amountLabel_->layer().setCornerRadius(11);
    amountLabel_->setClipsToBounds(true);
    amountLabel_->setFont(kit::Font::boldSystemFont(16));
    amountLabel_->setTextColor(kit::Color::white());
    amountLabel_->setTextAlignment(kit::TextAlignment::center);
    OKButton_->addSubview(amountLabel_);
    auto done = std::make_shared<kit::Label>(
        kit::Rect{{bw * 3 / 5 - w / 12, kBarHeight / 2 - 12.5}, {w / 6, 25}});
    done->setText(std::string("完成"));
    done->setTextColor(kGreen);
    done->setFont(kit::Font::boldSystemFont(16));
    done->setTextAlignment(kit::TextAlignment::center);
    OKButton_->addSubview(done);
    showAndSureBtnView_->addSubview(OKButton_);
    view()->addSubview(showAndSureBtnView_);
}

size_t IWShowAndPickerViewController::numberOfItems(kit::CollectionView&, size_t) {
    return allPhotosResult_.count();
}

std::shared_ptr<kit::CollectionViewCell> IWShowAndPickerViewController::cellForItem(
    kit::CollectionView& view, const kit::IndexPath& ip) {
    auto cell = std::static_pointer_cast<MyCollectionCell>(
        view.dequeueReusableCell(MyCollectionCell::kReuseIdentifier, ip));
    // A row past the current result gets the dequeued cell as it is, with no thumbnail and no
    // tick.
    if (ip.row >= allPhotosResult_.count()) return cell;
    const auto asset = allPhotosResult_.objectAtIndex(ip.row);
    // Cleared first, so a reused cell never shows the previous photo while this thumbnail loads.
    cell->imageview()->setImage(nullptr);
    cell->setTag(static_cast<int64_t>(ip.row));
    std::weak_ptr<MyCollectionCell> weakCell = cell;
    const std::string id = asset->localIdentifier;
    engine_->thumbnail(
        asset, kit::ImageContentMode::aspectFit,
        kit::whileAlive(this, [weakCell, id, row = ip.row](
                                  IWShowAndPickerViewController& s,
                                  kit::Result<std::shared_ptr<const kit::Image>> image) {
            auto c = weakCell.lock();
            // A reused cell shows another photo by now.
            if (!image.ok() || !c || c->tag() != static_cast<int64_t>(row)) return;
            // The library may have changed while the thumbnail loaded; the image is set only if
            // the same photo is still at that row.
            if (row >= s.allPhotosResult_.count() ||
                s.allPhotosResult_.objectAtIndex(row)->localIdentifier != id)
                return;
            c->imageview()->setImage(image.value());
        }));
    // Guarded by size, since the flags and the result can differ in length.
    cell->setIsChosse(ip.row < imageArray_.size() && imageArray_[ip.row]);
    return cell;
}

std::optional<kit::Size> IWShowAndPickerViewController::sizeForItem(kit::CollectionView&,
                                                                    const kit::IndexPath&) {
    return itemSize_;
}

void IWShowAndPickerViewController::didSelectItem(kit::CollectionView& view,
                                                  const kit::IndexPath& ip) {
    view.deselectItem(ip, false);
    // Taps are ignored while the picked photos load.
    if (confirming_ || ip.row >= allPhotosResult_.count()) return;
    const auto asset = allPhotosResult_.objectAtIndex(ip.row);
    // With a limit of one, a tap replaces the selection and confirms at once, with no tick or bar.
    if (maxAmount_ == 1) {
        selectedImagesArray_ = {asset};
        selectedOverAndCallback();
        return;
    }
    const bool ticked = imageArray_[ip.row];
    // Only a new tick is refused at the limit; unticking is always allowed. With maxAmount_ 9 and
    // 9 ticked, a tenth tap shows the alert and changes nothing.
    if (!ticked && static_cast<int64_t>(selectedImagesArray_.size()) >= maxAmount_) {
        char title[64];
        std::snprintf(title, sizeof title, kLimitAlertFormat, static_cast<long long>(maxAmount_));
        auto alert = std::make_shared<kit::AlertView>(
            std::string(title), std::nullopt, std::weak_ptr<kit::AlertViewDelegate>(),
            std::string("确定"), std::vector<std::string>{});
        alert->show();
        return;
    }
    toggle(ip.row);
}

void IWShowAndPickerViewController::toggle(size_t index) {
    const auto asset = allPhotosResult_.objectAtIndex(index);
    // Flips the flag first, then brings the ordered selection into line with it.
    imageArray_[index] = !imageArray_[index];
    if (imageArray_[index]) {
        selectedImagesArray_.push_back(asset);
    } else {
        // Matched by local identifier, so the asset is removed even if the stored object differs
        // from the one in the current result.
        std::erase_if(selectedImagesArray_, [&](const kit::AssetPtr& a) {
            return a->localIdentifier == asset->localIdentifier;
        });
    }
    // Only a cell that is on screen is updated; off-screen cells pick up the flag in cellForItem.
    if (auto cell =
            std::dynamic_pointer_cast<MyCollectionCell>(collectionview_->cellForItem({0, index})))
        cell->setIsChosse(imageArray_[index]);
    slideBar();
    animateBadge();
}

void IWShowAndPickerViewController::slideBar() {
    const kit::Rect bounds = view()->bounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    const bool any = !selectedImagesArray_.empty();
    auto bar = showAndSureBtnView_;
    auto grid = collectionview_;
    // Raises the bar when anything is ticked and lowers it off screen when nothing is, shrinking
    // or growing the grid by kBarHeight to match.
    kit::View::animate(kBarAnimation, [&] {
        bar->setFrame({{0, any ? h - kBarHeight : h}, {w, kBarHeight}});
        grid->setFrame({{0, kNaviHeight}, {w, (any ? h - kBarHeight : h) - kNaviHeight}});
    });
}

void IWShowAndPickerViewController::animateBadge() {
    amountLabel_->setText(std::to_string(selectedImagesArray_.size()));
    auto badge = amountLabel_;
    const double bw = OKButton_->bounds().size.width;
    const kit::Rect settled{{bw / 4 - 11, kBarHeight / 2 - 11}, {22, 22}};
    // Collapses the badge to a point at its centre, then grows it back to 22 by 22 while scaling
    // it from 0.35 to 1.05, as a pop each time the count changes.
    badge->setFrame({{settled.midX(), settled.midY()}, {0, 0}});
    kit::View::animate(0.15, [&] { badge->setFrame(settled); });
    badge->setTransform(kit::AffineTransform::makeScale(0.35, 0.35));
    kit::View::animate(0.3,
                       [&] { badge->setTransform(kit::AffineTransform::makeScale(1.05, 1.05)); });
}

// -- Confirming ------------------------------------------------------------------------------

void IWShowAndPickerViewController::selectedOverAndCallback() {
    // Ignores a second tap while loading and a confirm with nothing ticked.
    if (confirming_ || selectedImagesArray_.empty()) return;
    confirming_ = true;
    // One spinner in the middle of the screen while the photos load.
    confirmIndicator_ = kit::ProgressHUD::showAddedTo(view(), true);
    confirmIndicator_->setMode(kit::HUDMode::indeterminate);
    confirmIndicator_->setRemoveFromSuperViewOnHide(true);
    const double scale = kit::Screen::main().scale();
    // Requests pixels, not points: a 90.625 point item on a scale 2 screen asks for 181.25 by
    // 181.25.
    engine_->readPhotos(selectedImagesArray_, {itemSize_.width * scale, itemSize_.height * scale},
                        kit::whileAlive(this, [](IWShowAndPickerViewController& s,
                                                 kit::Result<IWPickedPhotos> photos) {
                            if (!s.confirming_) return;
                            if (photos.ok())
                                s.finishConfirming(photos.value());
                            else
                                // Waiting on would leave a spinner up for good; say so and let
                                // the user choose again.
                                s.abandonConfirming();
                        }));
}

// The callback gets the photos before the screen closes; confirming_ stays set, so taps and
// library changes are ignored while it goes.
void IWShowAndPickerViewController::finishConfirming(const IWPickedPhotos& photos) {
    if (photosCallback_) photosCallback_(photos);
    if (confirmIndicator_) confirmIndicator_->hide(true);
    confirmIndicator_.reset();
    dismissAction();
}

void IWShowAndPickerViewController::abandonConfirming() {
    // Clears the flag but keeps the ticks, so the user can confirm again or change the selection.
    confirming_ = false;
    if (confirmIndicator_) confirmIndicator_->hide(false);
    confirmIndicator_.reset();
    IW::showToast(view(), kUnreadablePhotoText,
                  {kUnreadableToastDuration, std::nullopt, std::nullopt});
}

void IWShowAndPickerViewController::dismissAction() {
    // Closes the whole presented navigation when there is one, otherwise only this controller.
    if (auto nav = navigationController())
        nav->dismiss(true);
    else
        dismiss(true);
}

// -- Library changes -------------------------------------------------------------------------

void IWShowAndPickerViewController::photoLibraryDidChange() {
    if (confirming_) return;  // the photos being loaded are the ones the user confirmed
    // An album keeps the snapshot it was opened with, less the photos that have gone.
    if (fromAlbum_) photoResult_ = engine_->stillInLibrary(photoResult_);
    loadPhotos();
    // Ticks are kept by local identifier, since grid indices shift when photos are added or
    // removed.
    std::set<std::string> ticked;
    for (const auto& asset : selectedImagesArray_)
        ticked.insert(asset->localIdentifier);
    std::vector<kit::AssetPtr> stillThere;
    imageArray_.assign(allPhotosResult_.count(), false);
    // Rebuilt against the new result. With A and C ticked and C deleted, only A's new index is
    // flagged.
    for (size_t i = 0; i < allPhotosResult_.count(); ++i)
        imageArray_[i] = ticked.count(allPhotosResult_.objectAtIndex(i)->localIdentifier) != 0;
    // Walks the old selection to keep the tick order, taking each surviving asset's current
    // object; deleted ones drop out.
    for (const auto& asset : selectedImagesArray_) {
        for (const auto& current : allPhotosResult_)
            if (current->localIdentifier == asset->localIdentifier) {
                stillThere.push_back(current);
                break;
            }
    }
    selectedImagesArray_ = std::move(stillThere);
    // Reloads every cell, since indices and tick flags may all have moved.
    collectionview_->reloadData();
    slideBar();
    animateBadge();
}
