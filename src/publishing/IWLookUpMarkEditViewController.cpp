/*
 * Travel-note editor over a map: a strip of clip tiles, a strip of photo tiles for the selected
 * clip, a description field and bar buttons. choicesVideo_ holds one data model per chosen clip;
 * layoutVideoItems rebuilds the clip tiles from it and selects the first, and
 * freshenVideoPhotosWithMark rebuilds the photo strip for a tile. storeText writes the field into
 * the selected tile's model and runs before every rebuild, tile switch and hand-over, so typed
 * text is kept. Next hands each clip, with its description keyed by video_id, to the publish
 * screen through IWJorvShowPubHandover.
 */
#include "publishing/IWLookUpMarkEditViewController.h"

#include <algorithm>

#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWVideoChoiceViewController.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "player/IWPlayer.h"
#include "publishing/IWRootAlbumListViewController.h"
#include "publishing/IWShowAndPickerViewController.h"
#include "ui/TextViewPlaceholder.h"

namespace {

constexpr double kVideosHeight = 100;
constexpr double kPhotosHeight = 90;
constexpr double kTextMinHeight = 30;
constexpr double kBottomHeight = 44;

// Shared style for the floating buttons; a disabled title is dimmed to alpha 0.4, which the next
// button shows while no clip is chosen.
std::shared_ptr<kit::Button> barButton(kit::Rect frame, const char* title) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setTitle(std::string(title));
    button->setTitleColor(kit::Color::white());
    button->setTitleColor(kit::Color::white(1, 0.4), kit::ControlState::disabled);
    button->setBackgroundColor(kit::Color::black().withAlpha(0.45));
    button->layer().setCornerRadius(6);
    return button;
}

}  // namespace

IWLookUpMarkEditViewController::~IWLookUpMarkEditViewController() {
    if (mapFrameTimer_) mapFrameTimer_->invalidate();
    if (previewPlayer_) previewPlayer_->dispose();
}

// Requires the controller to be owned by a shared_ptr; it is how the screen hands itself out as a
// delegate.
std::shared_ptr<IWLookUpMarkEditViewController> IWLookUpMarkEditViewController::self() {
    return std::static_pointer_cast<IWLookUpMarkEditViewController>(shared_from_this());
}

void IWLookUpMarkEditViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    const double w = screen.size.width;
    const double h = screen.size.height;
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());
    BGMapView_ = std::make_shared<kit::View>(screen);
    root->addSubview(BGMapView_);

    addVideos_ =
        std::make_shared<kit::ScrollView>(kit::Rect{{0, h - kVideosHeight}, {w, kVideosHeight}});
    addVideos_->setBackgroundColor(kit::Color::black().withAlpha(0.55));
    root->addSubview(addVideos_);
    addPhotos_ = std::make_shared<kit::ScrollView>(
        kit::Rect{{0, h - kVideosHeight - kPhotosHeight}, {w, kPhotosHeight}});
    addPhotos_->setBackgroundColor(kit::Color::black().withAlpha(0.35));
    root->addSubview(addPhotos_);
    // Strips stack upward from the bottom, e.g. h = 667: clips at 567, photos at 477, description
    // at 447, bar at 403.
    contentTextView_ = std::make_shared<kit::TextView>(
        kit::Rect{{0, addPhotos_->frame().minY() - kTextMinHeight}, {w, kTextMinHeight}});
    contentTextView_->setFont(kit::Font::systemFont(15));
    contentTextView_->setBackgroundColor(kit::Color::white(1, 0.92));
    root->addSubview(contentTextView_);
    bottomView_ = std::make_shared<kit::View>(
        kit::Rect{{0, contentTextView_->frame().minY() - kBottomHeight}, {w, kBottomHeight}});
    addVideoButton_ = barButton({{10, 6}, {96, 32}}, "添加片段");
    previewButton_ = barButton({{w - 86, 6}, {76, 32}}, "预览");
    bottomView_->addSubview(addVideoButton_);
    bottomView_->addSubview(previewButton_);
    root->addSubview(bottomView_);

    backButton_ = barButton({{10, 26}, {64, 32}}, "返回");
    nextButton_ = barButton({{w - 84, 26}, {74, 32}}, "下一步");
    root->addSubview(backButton_);
    root->addSubview(nextButton_);
    setView(root);
}

void IWLookUpMarkEditViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    // The editor starts with no clips; tiles come only from the clip-choice delegate.
    choicesVideo_.clear();
    mapView_ = IWLookUpBMapView::create(BGMapView_->bounds());
    if (auto map = mapView_->mapView()) {
        // A fixed starting centre and zoom level 13.
        map->setCenterCoordinate({30.2590, 120.1388});
        map->setZoomLevel(13);
    }
    BGMapView_->addSubview(mapView_);
    // The map lies under the floating back button here, where the map view's own place for its
    // scale bar is: the bar moves beside the button, clear of the grid's labels on the left.
    if (auto map = mapView_->mapView()) {
        // The back button's rect in map coordinates; the scale bar goes kScaleBarGap to its right
        // and 4 points below its top.
        const kit::Rect back = backButton_->convertRectTo(backButton_->bounds(), map.get());
        map->setMapScaleBarPosition({back.maxX() + kScaleBarGap, back.minY() + 4});
    }
    // After the layout has settled the map takes its holder's size once more.
    mapFrameTimer_ = std::make_unique<kit::Timer>(
        kMapFrameDelay, false,
        kit::whileAlive(this, &IWLookUpMarkEditViewController::tempFuncForMapFrame));
    IW::setPlaceholder(*contentTextView_, std::string(kPlaceholder));
    // Makes the screen the field's delegate, so didChange and didEndEditing receive its edits.
    contentTextView_->setDelegate(std::static_pointer_cast<kit::TextViewDelegate>(self()));

    // Binds a member action to a button's touch-up through kit::whileAlive.
    auto on = [this](const std::shared_ptr<kit::Button>& button,
                     void (IWLookUpMarkEditViewController::*action)()) {
        button->addAction(kit::ControlEvent::touchUpInside,
                          kit::whileAlive(this, [action](IWLookUpMarkEditViewController& s,
                                                         kit::Control&) { (s.*action)(); }));
    };
    on(backButton_, &IWLookUpMarkEditViewController::backButtonAction);
    on(nextButton_, &IWLookUpMarkEditViewController::nextButtonAction);
    on(addVideoButton_, &IWLookUpMarkEditViewController::addVideoButtonAction);
    on(previewButton_, &IWLookUpMarkEditViewController::previewButtonAction);
    // With no clips the layout still builds the photo add button and shows it; the next line hides
    // it, as there is no tile to add photos to.
    layoutVideoItems();
    if (addBtn_) addBtn_->setHidden(true);
}

void IWLookUpMarkEditViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    // The map is told of appearing and disappearing along with the screen.
    if (auto map = mapView_->mapView()) map->viewWillAppear();
}

void IWLookUpMarkEditViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    if (auto map = mapView_->mapView()) map->viewWillDisappear();
    // Any open preview is torn down when the screen leaves.
    closePreview();
}

void IWLookUpMarkEditViewController::tempFuncForMapFrame() {
    // Resizes the map to its holder once the timer fires, after layout has settled.
    mapView_->setFrame(BGMapView_->bounds());
}

// -- Tiles -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<IWLookUpVideoMark>> IWLookUpMarkEditViewController::marks() const {
    // Only the clip tiles among the strip's subviews are collected, in subview order.
    std::vector<std::shared_ptr<IWLookUpVideoMark>> out;
    for (const auto& v : addVideos_->subviews())
        if (auto mark = std::dynamic_pointer_cast<IWLookUpVideoMark>(v)) out.push_back(mark);
    return out;
}

void IWLookUpMarkEditViewController::storeText() {
    // Writes nothing when no tile is selected or it has no model.
    if (selectedMark_ && selectedMark_->dataModel())
        selectedMark_->dataModel()->depict = contentTextView_->text();
}

void IWLookUpMarkEditViewController::layoutVideoItems() {
    // Saves the current tile's text before its tile is torn down.
    storeText();
    // Iterates a copy of the subview list so removing views does not disturb the loop.
    for (const auto& v : std::vector<std::shared_ptr<kit::View>>(addVideos_->subviews()))
        if (std::dynamic_pointer_cast<IWLookUpVideoMark>(v)) v->removeFromSuperview();
    // Four tiles per visible width with 10-point margins and gaps (5 × 10 = 50): w = 375 gives
    // 81.25 wide, 80 high, tile i at x = 10 + i × 91.25.
    const double w = (addVideos_->bounds().size.width - 50) / 4;
    const double h = addVideos_->bounds().size.height - 20;
    std::shared_ptr<IWLookUpVideoMark> first;
    for (size_t i = 0; i < choicesVideo_.size(); ++i) {
        auto mark =
            IWLookUpVideoMark::create({{10 + static_cast<double>(i) * (w + 10), 10}, {w, h}});
        mark->setDelegate(std::static_pointer_cast<IWLookUpVideoMarkDelegate>(self()));
        mark->setDataModel(choicesVideo_[i]);
        mark->setCover(engine_.coverForTile(choicesVideo_[i]->videoData, {w, h}));
        addVideos_->addSubview(mark);
        // The content size grows to the last tile's right edge, so the strip scrolls past four
        // tiles.
        addVideos_->setContentSize({mark->frame().maxX(), mark->frame().maxY() + 10});
        if (!first) first = mark;
    }
    // After a rebuild the first tile is the selection and the field shows its text; with no clips
    // there is no selection and the field is cleared.
    freshenVideoPhotosWithMark(first);
    selectedMark_ = first;
    if (first) first->setIsHighlight(true);
    contentTextView_->setText(first ? first->dataModel()->depict : std::string());
    nextButton_->setEnabled(!choicesVideo_.empty());
    if (addBtn_) addBtn_->setHidden(false);
}

void IWLookUpMarkEditViewController::freshenVideoPhotosWithMark(
    const std::shared_ptr<IWLookUpVideoMark>& mark) {
    // Scrolls back to the start and drops the old photo tiles and the add button before building
    // the new ones.
    addPhotos_->setContentOffset({0, 0});
    for (const auto& v : std::vector<std::shared_ptr<kit::View>>(addPhotos_->subviews()))
        if (std::dynamic_pointer_cast<IWLookUpVideoImageMark>(v) || v == addBtn_)
            v->removeFromSuperview();
    // Square photo tiles, height minus 20: a 90-point strip gives 70.
    const double s = addPhotos_->bounds().size.height - 20;
    double right = 0;
    size_t count = 0;
    if (mark && mark->dataModel() && mark->dataModel()->photos) {
        for (const auto& photo : *mark->dataModel()->photos) {
            auto tile = std::make_shared<IWLookUpVideoImageMark>(
                kit::Rect{{10 + static_cast<double>(count) * (s + 10), 10}, {s, s}});
            tile->setImage(photo);
            tile->setDelegate(std::static_pointer_cast<IWLookUpVideoImageMarkDelegate>(self()));
            tile->setContentMode(kit::ContentMode::scaleAspectFill);
            tile->setClipsToBounds(true);
            addPhotos_->addSubview(tile);
            right = tile->frame().maxX();
            addPhotos_->setContentSize({right + 10, tile->frame().maxY() + 10});
            ++count;
        }
    }
    // Three or more photos leave no add button.
    if (count > 2) {
        if (addBtn_) addBtn_->removeFromSuperview();
        return;
    }
    // The add button follows the last tile, e.g. two 70-point photos end at 160, so it sits at x =
    // 170; with none it sits at 10.
    addBtn_ = std::make_shared<kit::Button>(kit::Rect{{right + 10, 10}, {s, s}});
    addBtn_->setBackgroundImage(kit::Image::named("tr_add"));
    addBtn_->addAction(kit::ControlEvent::touchUpInside,
                       kit::whileAlive(this, [](IWLookUpMarkEditViewController& s, kit::Control&) {
                           s.addVideoImage();
                       }));
    addPhotos_->addSubview(addBtn_);
}

void IWLookUpMarkEditViewController::tapMark(IWLookUpVideoMark& mark) {
    storeText();
    contentTextView_->resignFirstResponder();
    // Takes a shared_ptr from the tapped tile to keep as the selection.
    auto tapped = std::static_pointer_cast<IWLookUpVideoMark>(mark.shared_from_this());
    freshenVideoPhotosWithMark(tapped);
    contentTextView_->setText(tapped->dataModel() ? tapped->dataModel()->depict : std::string());
    // Only the previous tile loses its highlight.
    if (selectedMark_ && selectedMark_ != tapped) selectedMark_->setIsHighlight(false);
    selectedMark_ = tapped;
}

void IWLookUpMarkEditViewController::videoChoiceViewController(
    IWVideoChoiceViewController&, const std::vector<IWDBJvVideos>& choice) {
    // An empty choice changes nothing; otherwise the new clips are appended and the rebuild
    // reselects the first tile.
    if (choice.empty()) return;
    storeText();
    for (const auto& row : choice) {
        auto model = std::make_shared<IWLookUpVideoMarkDataModel>();
        model->videoData = row;
        choicesVideo_.push_back(model);
    }
    layoutVideoItems();
}

// -- Description -----------------------------------------------------------------------------

void IWLookUpMarkEditViewController::didChange(kit::TextView& textView) {
    // The field grows upward from the photo strip, e.g. content 48 high moves its top to 477 − 48
    // = 429 and the bar to 385; at or below 30 the frame is left as it is.
    const double height = textView.contentHeight(textView.bounds().size.width);
    if (height <= kTextMinHeight) return;
    kit::Rect frame = textView.frame();
    frame.size.height = height;
    frame.origin.y = addPhotos_->frame().minY() - height;
    textView.setFrame(frame);
    kit::Rect bar = bottomView_->frame();
    bar.origin.y = frame.minY() - bar.size.height;
    bottomView_->setFrame(bar);
}

void IWLookUpMarkEditViewController::didEndEditing(kit::TextView&) {
    // Ending an edit saves the text into the selected tile's model.
    storeText();
}

// -- Photos ----------------------------------------------------------------------------------

void IWLookUpMarkEditViewController::addVideoImage() {
    // Photos belong to a tile, so nothing opens without a selection.
    if (!selectedMark_) return;
    auto albums = std::make_shared<IWRootAlbumListViewController>();
    albums->getParmaterWithYouWantSelectedPhtotsAmount(kMaxPhotos);
    // The album list is the root and the grid is pushed over it, so the grid shows first and back
    // leads to the albums.
    auto nav = std::make_shared<kit::NavigationController>();
    nav->setViewControllers({albums}, false);
    auto grid = std::make_shared<IWShowAndPickerViewController>(kMaxPhotos);
    grid->getSelectedPhotosBack(kit::whileAlive(this, &IWLookUpMarkEditViewController::takePhotos));
    nav->push(grid, false);
    // The album list hands its photos to the same place as the grid.
    albums->setPhotosCallback(grid->photosCallback());
    present(nav, true);
}

void IWLookUpMarkEditViewController::takePhotos(const IWPickedPhotos& photos) {
    if (!selectedMark_ || !selectedMark_->dataModel()) return;
    // The picked photos replace the tile's earlier ones, kept to at most kMaxPhotos after the JPEG
    // pass.
    selectedMark_->dataModel()->photos = IWLookUpMarkEditEngine::photosToKeep(photos, kMaxPhotos);
    freshenVideoPhotosWithMark(selectedMark_);
}

// -- Preview, back and next ------------------------------------------------------------------

void IWLookUpMarkEditViewController::previewButtonAction() {
    // Only the first clip previews; a press while a preview is open is ignored.
    if (choicesVideo_.empty() || previewPlayer_) return;
    const auto url = engine_.previewUrl(choicesVideo_.front()->videoData);
    // A clip without a local file shows no player.
    if (!url) return;
    previewPlayer_ = IWPlayer::create(view()->bounds());
    previewPlayer_->setBackgroundColor(kit::Color::black());
    view()->addSubview(previewPlayer_);
    // The close button takes the next button's place, over the player.
    previewCloseButton_ = barButton({{view()->bounds().size.width - 84, 26}, {74, 32}}, "关闭");
    previewCloseButton_->addAction(kit::ControlEvent::touchUpInside,
                                   kit::whileAlive(this, [](IWLookUpMarkEditViewController& s,
                                                            kit::Control&) { s.closePreview(); }));
    view()->addSubview(previewCloseButton_);
    previewPlayer_->play(*url);
}

void IWLookUpMarkEditViewController::closePreview() {
    // Each part is checked on its own, so calling this with nothing open does nothing.
    if (previewPlayer_) {
        previewPlayer_->dispose();
        previewPlayer_->removeFromSuperview();
        previewPlayer_.reset();
    }
    if (previewCloseButton_) {
        previewCloseButton_->removeFromSuperview();
        previewCloseButton_.reset();
    }
}

void IWLookUpMarkEditViewController::backButtonAction() {
    if (auto nav = navigationController()) nav->pop(true);
}

void IWLookUpMarkEditViewController::addVideoButtonAction() {
    triggerSegue(kChoiceSegue);
}

void IWLookUpMarkEditViewController::nextButtonAction() {
    // With no clips there is nothing to hand over; the text is saved first so the last edit
    // reaches its model.
    if (choicesVideo_.empty()) return;
    storeText();
    triggerSegue(kPubSegue);
}

void IWLookUpMarkEditViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kChoiceSegue) {
        // The chooser reports back through videoChoiceViewController on this screen.
        if (auto choice =
                std::dynamic_pointer_cast<IWVideoChoiceViewController>(segue.destination()))
            choice->setDelegate(
                std::static_pointer_cast<IWVideoChoiceViewControllerDelegate>(self()));
    } else if (segue.identifier() == kPubSegue) {
        // Any destination that takes the hand-over qualifies; any other is left untouched.
        auto pub = std::dynamic_pointer_cast<IWJorvShowPubHandover>(segue.destination());
        if (!pub) return;
        std::vector<IWDBJvVideos> videos;
        IWJorvShowPubHandover::Subtitles subtitles;
        for (const auto& model : choicesVideo_) {
            videos.push_back(model->videoData);
            // Clips without a video_id get no subtitle; when two clips share an id, the later
            // one's text is kept.
            if (model->videoData.video_id) subtitles[*model->videoData.video_id] = model->depict;
        }
        pub->setVideos(std::move(videos));
        pub->setSubtitles(std::move(subtitles));
    }
}
