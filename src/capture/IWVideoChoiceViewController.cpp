/*
 * Builds the clip choice screen in code: a top bar with close and done buttons over a multi-select
 * grid fed by the video manager engine, with one section per day. viewDidLoad loads the day data,
 * registers the cell and header makers, wires the buttons and makes this controller both data
 * source and delegate, so it needs the grid that loadView makes. The grid holds the selection.
 * markItem only mirrors it on visible cells, and done reads the selected index paths back into
 * rows.
 */
#include "capture/IWVideoChoiceViewController.h"

#include <algorithm>

#include "capture/IWVideoManagerCollectionReusableView.h"
#include "capture/IWVideoManagerCollectionViewCell.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/Screen.h"
#include "ui/DateIW.h"

kit::Size IWVideoChoiceViewController::cellSizeForScreenWidth(double width) {
    // A 375-point screen gives 375 / 3 - 12 = 113 points wide and 84.75 high; a 414-point screen
    // gives 414 / 4 - 12 = 91.5 wide.
    const double w = width / (width >= 414 ? 4 : 3) - 12;
    return {w, 0.75 * w};
}

void IWVideoChoiceViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());
    auto bar = std::make_shared<kit::View>(kit::Rect{{0, 0}, {screen.size.width, kBarHeight}});
    closeButton_ = std::make_shared<kit::Button>(kit::Rect{{8, 20}, {60, 44}});
    closeButton_->setTitle(std::string("关闭"));
    doneButton_ = std::make_shared<kit::Button>(kit::Rect{{screen.size.width - 68, 20}, {60, 44}});
    doneButton_->setTitle(std::string("完成"));
    bar->addSubview(closeButton_);
    bar->addSubview(doneButton_);
    kit::CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = 6;
    layout.minimumLineSpacing = 6;
    layout.sectionInset = {6, 6, 6, 6};
    layout.headerReferenceSize = {screen.size.width, kHeaderHeight};
    collectionView_ = std::make_shared<kit::CollectionView>(
        kit::Rect{{0, kBarHeight}, {screen.size.width, screen.size.height - kBarHeight}}, layout);
    collectionView_->setBackgroundColor(kit::Color::white());
    root->addSubview(collectionView_);
    root->addSubview(bar);
    setView(root);
}

void IWVideoChoiceViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    collectionView_->setAllowsMultipleSelection(true);
    // The cell size is fixed once from the main screen's width, and sizeForItem returns it for
    // every item.
    cellSize_ = cellSizeForScreenWidth(kit::Screen::main().bounds().size.width);
    engine_.loadDayData();

    using Self = IWVideoChoiceViewController;
    collectionView_->registerCell(IWVideoManagerCollectionViewCell::kReuseIdentifier,
                                  [] { return IWVideoManagerCollectionViewCell::create(); });
    // One wrapped handler is made here and copied into every header that the maker below creates.
    auto sectionSelect = kit::whileAlive(this, [](Self& s, kit::Control& c) {
        s.sectionSelectBtnClick(static_cast<kit::Button&>(c));
    });
    collectionView_->registerSupplementaryView(
        kit::kCollectionElementKindSectionHeader,
        IWVideoManagerCollectionReusableView::kReuseIdentifier, [sectionSelect] {
            auto header = IWVideoManagerCollectionReusableView::create();
            // A header gets the action once, when it is made. Reused headers keep it, and the
            // tapped section is read from the button's tag.
            header->selectButton()->addAction(kit::ControlEvent::touchUpInside, sectionSelect);
            return header;
        });
    doneButton_->addAction(kit::ControlEvent::touchUpInside,
                           kit::whileAlive(this, [](Self& s, kit::Control&) { s.doneBtnClick(); }));
    closeButton_->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(this, [](Self& s, kit::Control&) { s.closeBtnClick(); }));
    // shared_from_this needs this controller to be held by a shared_ptr before viewDidLoad runs.
    auto me = std::static_pointer_cast<Self>(shared_from_this());
    collectionView_->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(me));
    collectionView_->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(me));
}

size_t IWVideoChoiceViewController::numberOfSections(kit::CollectionView&) {
    // A negative count from the engine counts as zero sections, and the same holds for items
    // below.
    return static_cast<size_t>(std::max(0, engine_.getVideoDays()));
}

size_t IWVideoChoiceViewController::numberOfItems(kit::CollectionView&, size_t section) {
    return static_cast<size_t>(std::max(0, engine_.getDayVideosCount(static_cast<int>(section))));
}

std::optional<IWDBJvVideos> IWVideoChoiceViewController::rowAt(const kit::IndexPath& ip) const {
    auto day = engine_.getDayVideos(static_cast<int>(ip.section));
    // A missing day, or a row past the day's end, gives nullopt, so callers never index out of
    // range.
    if (!day || ip.row >= day->size()) return std::nullopt;
    return (*day)[ip.row];
}

std::shared_ptr<kit::CollectionViewCell> IWVideoChoiceViewController::cellForItem(
    kit::CollectionView& view, const kit::IndexPath& ip) {
    auto cell = std::static_pointer_cast<IWVideoManagerCollectionViewCell>(
        view.dequeueReusableCell(IWVideoManagerCollectionViewCell::kReuseIdentifier, ip));
    auto row = rowAt(ip);
    // With no row or no video_id, the cell's image is cleared instead of keeping the clip it
    // showed before reuse.
    cell->imageView()->setImage(
        row && row->video_id ? engine_.getVideCover(*row->video_id, cellSize_) : nullptr);
    // A dequeued cell may carry the selection of another path, so its selection is set again from
    // the grid.
    cell->setSelected(view.isSelected(ip));
    return cell;
}

std::shared_ptr<kit::CollectionReusableView>
IWVideoChoiceViewController::viewForSupplementaryElement(kit::CollectionView& view,
                                                         const std::string& kind,
                                                         const kit::IndexPath& ip) {
    if (kind != kit::kCollectionElementKindSectionHeader) return nullptr;
    auto header = std::static_pointer_cast<IWVideoManagerCollectionReusableView>(
        view.dequeueReusableSupplementaryView(
            kind, IWVideoManagerCollectionReusableView::kReuseIdentifier, ip));
    auto date = engine_.getDayDate(static_cast<int>(ip.section));
    header->titleLabel()->setText(date ? IW::stringFormatBy(*date, 1) : std::nullopt);
    // Headers are reused, so the whole-day button is reset to unselected and retagged with this
    // section; its state is not kept per section.
    header->selectButton()->setSelected(false);
    header->selectButton()->setTag(static_cast<int64_t>(ip.section));
    return header;
}

std::optional<kit::Size> IWVideoChoiceViewController::sizeForItem(kit::CollectionView&,
                                                                  const kit::IndexPath&) {
    return cellSize_;
}

void IWVideoChoiceViewController::markItem(const kit::IndexPath& ip, bool selected) {
    auto cell = std::dynamic_pointer_cast<IWVideoManagerCollectionViewCell>(
        collectionView_->cellForItem(ip));
    if (!cell) return;
    cell->button()->setSelected(selected);
    cell->setSelected(selected);
}

void IWVideoChoiceViewController::didSelectItem(kit::CollectionView&, const kit::IndexPath& ip) {
    markItem(ip, true);
}

void IWVideoChoiceViewController::didDeselectItem(kit::CollectionView&, const kit::IndexPath& ip) {
    markItem(ip, false);
}

void IWVideoChoiceViewController::sectionSelectBtnClick(kit::Button& button) {
    button.setSelected(!button.isSelected());
    // A negative tag counts as section 0.
    const auto section = static_cast<size_t>(std::max<int64_t>(0, button.tag()));
    const size_t count = numberOfItems(*collectionView_, section);
    for (size_t i = 0; i < count; ++i) {
        const kit::IndexPath ip{section, i};
        // The button's new state decides for the whole day: every item in the section is selected,
        // or every one is cleared, whatever each was before.
        if (button.isSelected()) {
            // Selecting through the grid does not call the delegate methods, so didSelectItem and
            // didDeselectItem are called directly to mark the cells.
            collectionView_->selectItem(ip, false);
            didSelectItem(*collectionView_, ip);
        } else {
            collectionView_->deselectItem(ip, false);
            didDeselectItem(*collectionView_, ip);
        }
    }
}

void IWVideoChoiceViewController::doneBtnClick() {
    auto selected = collectionView_->indexPathsForSelectedItems();
    // The grid keeps no order of its own; the delegate gets the clips as the grid lists them.
    std::sort(selected.begin(), selected.end());
    std::vector<IWDBJvVideos> choice;
    for (const auto& ip : selected)
        if (auto row = rowAt(ip)) choice.push_back(*row);
    // The delegate is told before the screen is dismissed; with no live delegate the choice is
    // dropped.
    if (auto d = delegate()) d->videoChoiceViewController(*this, choice);
    dismiss(true);
}

void IWVideoChoiceViewController::closeBtnClick() {
    dismiss(true);
}
