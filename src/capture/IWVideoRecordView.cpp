/*
 * Builds the recording screen's views: a root that stacks four parts (the camera feed with its
 * time bar, the subtitle editor over the clip strip, the bottom controls, and a blurred clip
 * preview) and places each part from the root's bounds. Every part is made through create(), which
 * constructs it under a shared_ptr and then builds its subviews. Each part lays out its children
 * in placeParts(), which runs once at build and again from layoutSubviews() before the base
 * layout. Buttons reach their owner's handlers through weak pointers to shared handler slots, so a
 * handler set after build is still seen. The preview's fade completions run only while the preview
 * lives.
 */
#include "capture/IWVideoRecordView.h"

#include "kit/base/WhileAlive.h"
#include "player/IWPlayer.h"
#include "ui/ViewGeometry.h"

namespace {

// The record button's fill while recording and while idle, and the shade of the strip's band in
// edit mode.
const kit::Color kRecordingColor = kit::Color::fromRGB(0, 153, 224, 1);
const kit::Color kIdleColor = kit::Color::fromRGB(0, 0, 0, 0.35);
const kit::Color kEditShade = kit::Color::fromRGB(0, 0, 0, 0.45);

// Heights in points. kStripTop leaves 6 points between the 44-high subtitle editor and the band,
// and kRecordWidth is the width of the record ring centred in the controls.
constexpr double kTimeBarHeight = 14;
constexpr double kSubtitleHeight = 44;
constexpr double kStripTop = 50;  // below the subtitle editor
constexpr double kStripBandHeight = 90;
constexpr double kControlsHeight = 110;
constexpr double kRecordWidth = 100;

// Tags a freshly made view with its part's identifier and returns the same pointer, so making and
// naming a part fit in one expression.
template <class V>
std::shared_ptr<V> part(std::shared_ptr<V> view, const char* identifier) {
    view->setAccessibilityIdentifier(identifier);
    return view;
}

}  // namespace

// -- The camera ------------------------------------------------------------------------------

IWRecordCameraView::IWRecordCameraView(kit::Rect frame, double maxTime)
    : kit::View(frame), maxTime_(maxTime) {}

// build() runs only after the shared_ptr owns the view, as a view must be owned before it joins a
// tree; every part below follows this pattern.
std::shared_ptr<IWRecordCameraView> IWRecordCameraView::create(kit::Rect frame, double maxTime) {
    std::shared_ptr<IWRecordCameraView> self(new IWRecordCameraView(frame, maxTime));
    self->build();
    return self;
}

void IWRecordCameraView::build() {
    feed_ = part(std::make_shared<kit::View>(), IWRecordPart::kCamera);
    addSubview(feed_);
    timeBar_ =
        part(std::make_shared<IWTimeProgressView>(kit::Rect{}, maxTime_), IWRecordPart::kTimeBar);
    addSubview(timeBar_);
    // Placed before awakeFromNib so that the time bar already has its real width when it makes its
    // bar and label.
    placeParts();
    timeBar_->awakeFromNib();  // its bar and label are made for its width
}

void IWRecordCameraView::layoutSubviews() {
    placeParts();
    kit::View::layoutSubviews();
}

void IWRecordCameraView::placeParts() {
    // The feed fills the view. The time bar's top is 130 points above the bottom: on a 667-high
    // screen it is at 537, and its 14-point band ends 6 points above the controls at 557.
    const kit::Rect b = bounds();
    feed_->setFrame(b);
    // Just above the controls.
    timeBar_->setFrame({{0, b.size.height - kControlsHeight - 20}, {b.size.width, kTimeBarHeight}});
}

// shown_ keeps the layer so the next call can take exactly that layer off the feed. A new layer
// therefore replaces the old one rather than stacking over it, and nullptr just clears the feed.
void IWRecordCameraView::showCamera(std::shared_ptr<kit::CaptureVideoPreviewLayer> layer) {
    if (shown_) feed_->layer().removeSublayer(shown_.get());
    shown_ = std::move(layer);
    if (shown_) feed_->layer().addSublayer(shown_);
}

// -- The clip strip --------------------------------------------------------------------------

IWRecordClipStripView::IWRecordClipStripView(kit::Rect frame) : kit::View(frame) {}

std::shared_ptr<IWRecordClipStripView> IWRecordClipStripView::create(kit::Rect frame) {
    std::shared_ptr<IWRecordClipStripView> self(new IWRecordClipStripView(frame));
    self->build();
    return self;
}

void IWRecordClipStripView::build() {
    subtitleEditor_ = part(std::make_shared<kit::View>(), IWRecordPart::kSubtitleEditor);
    subtitleText_ = part(std::make_shared<kit::TextView>(), IWRecordPart::kSubtitleText);
    subtitleText_->setFont(kit::Font::systemFont(14));
    subtitleText_->setTextColor(kit::Color::white());
    subtitleText_->setBackgroundColor(kit::Color::fromRGB(0, 0, 0, 0.3));
    subtitleEditor_->addSubview(subtitleText_);
    addSubview(subtitleEditor_);
    band_ = part(std::make_shared<kit::View>(), IWRecordPart::kClipStrip);
    strip_ = part(std::make_shared<IWVideoEditScrollView>(), IWRecordPart::kClips);
    band_->addSubview(strip_);
    addSubview(band_);
    placeParts();
}

void IWRecordClipStripView::layoutSubviews() {
    placeParts();
    kit::View::layoutSubviews();
}

// On a 375-wide strip the text is inset to 351 by 36. The band starts at 50, and the strip sits 5
// points into it at the item view's height.
void IWRecordClipStripView::placeParts() {
    const double w = bounds().size.width;
    subtitleEditor_->setFrame({{0, 0}, {w, kSubtitleHeight}});
    subtitleText_->setFrame({{12, 4}, {w - 24, kSubtitleHeight - 8}});
    band_->setFrame({{0, kStripTop}, {w, kStripBandHeight}});
    strip_->setFrame({{0, 5}, {w, IWVideoEditItemView::kHeight}});
}

void IWRecordClipStripView::setEditing(bool editing) {
    band_->setBackgroundColor(editing ? kEditShade : kit::Color::clear());
}

// -- The controls ----------------------------------------------------------------------------

IWRecordControlsView::IWRecordControlsView(kit::Rect frame) : kit::View(frame) {}

std::shared_ptr<IWRecordControlsView> IWRecordControlsView::create(kit::Rect frame) {
    std::shared_ptr<IWRecordControlsView> self(new IWRecordControlsView(frame));
    self->build();
    return self;
}

namespace {

// The workspace's row, left to right: each button's part, title, action and place in a row of
// the given width. A new control of the row is one line here.
struct WorkspaceButton {
    const char* part;
    const char* title;
    IWRecordControlsView::Action action;
    // frame takes the row's width so the right-hand buttons keep their distance from the right
    // edge: at width 375 the camera switch sits at x 265 and the torch at 315.
    kit::Rect (*frame)(double width);
};
// placeParts() pairs workspaceButtons_[i] with entry i, so build() must push the buttons in this
// order, which its loop does.
const WorkspaceButton kWorkspaceButtons[] = {
    // Shows the newest clip.
    {IWRecordPart::kAddClip, nullptr, IWRecordControlsView::Action::addClip,
     [](double) {
         // It has no title; showLastClipCover() fills it with the newest clip's cover.
         return kit::Rect{{30, 30}, {50, 50}};
     }},
    // Where a travel note is written: with the clips of this device, beside the clip choice.
    {IWRecordPart::kMark, "游记", IWRecordControlsView::Action::mark,
     [](double) {
         return kit::Rect{{88, 35}, {44, 40}};
     }},
    {IWRecordPart::kToggleCamera, "镜头", IWRecordControlsView::Action::toggleCamera,
     [](double w) {
         return kit::Rect{{w - 110, 35}, {40, 40}};
     }},
    {IWRecordPart::kFlash, "闪光", IWRecordControlsView::Action::flash,
     [](double w) {
         return kit::Rect{{w - 60, 35}, {40, 40}};
     }},
};

}  // namespace

void IWRecordControlsView::build() {
    // The buttons may be held longer than this view; they reach its handler only while it lives.
    auto send = [handler = std::weak_ptr<ActionHandler>(handler_)](Action action) {
        // Each button gets its own closure with its action bound. The handler slot is read at tap
        // time, so setActionHandler() after build still takes effect, and an empty handler is
        // skipped.
        return [handler, action](kit::Control& c) {
            if (auto h = handler.lock(); h && *h) (*h)(action, static_cast<kit::Button&>(c));
        };
    };
    workspace_ = part(std::make_shared<kit::View>(), IWRecordPart::kWorkspace);
    for (const auto& row : kWorkspaceButtons) {
        auto b = button(row.part, row.title);
        b->addAction(kit::ControlEvent::touchUpInside, send(row.action));
        workspace_->addSubview(b);
        workspaceButtons_.push_back(b);
        // Kept apart so that showLastClipCover() and coverSize() reach the clip-choice button
        // without searching the row.
        if (row.action == Action::addClip) addClip_ = b;
    }
    addSubview(workspace_);

    // The record button sits in the middle of the workspace's row, above it.
    recordRing_ = std::make_shared<kit::View>();
    // Untitled here; showRecording(false) gives it the idle title.
    record_ = button(IWRecordPart::kRecord, nullptr);
    // The radius of 40 on the 80-point square that placeParts() gives it makes the button round.
    record_->layer().setCornerRadius(40);
    // The ring marks the button on any picture; its own colour inside says whether it records.
    record_->setBackgroundImage(kit::Image::named("vr_record"));
    // Pressing starts a clip. Lifting ends it whether the finger leaves inside or outside the
    // button, so a hold that slides off still stops the recording.
    record_->addAction(kit::ControlEvent::touchDown, send(Action::recordDown));
    record_->addAction(kit::ControlEvent::touchUpInside | kit::ControlEvent::touchUpOutside,
                       send(Action::recordUp));
    recordRing_->addSubview(record_);
    addSubview(recordRing_);
    placeParts();
}

std::shared_ptr<kit::Button> IWRecordControlsView::button(const char* identifier,
                                                          const char* title) {
    auto b = part(std::make_shared<kit::Button>(), identifier);
    if (title) b->setTitle(std::string(title));
    b->setTitleColor(kit::Color::white());
    return b;
}

void IWRecordControlsView::layoutSubviews() {
    placeParts();
    kit::View::layoutSubviews();
}

// At width 375 the ring starts at x 137.5 and is 100 wide. The 80-point button sits 10 and 15 into
// the ring, so its centre is at 187.5, 55, the middle of the 110-high row.
void IWRecordControlsView::placeParts() {
    const double w = bounds().size.width;
    workspace_->setFrame({{0, 0}, {w, kControlsHeight}});
    for (size_t i = 0; i < workspaceButtons_.size(); ++i)
        workspaceButtons_[i]->setFrame(kWorkspaceButtons[i].frame(w));
    recordRing_->setFrame({{w / 2 - kRecordWidth / 2, 0}, {kRecordWidth, kControlsHeight}});
    record_->setFrame({{10, 15}, {80, 80}});
}

// While recording, the button shows an empty title and the workspace row is hidden, leaving only
// the record button.
void IWRecordControlsView::showRecording(bool recording) {
    record_->setBackgroundColor(recording ? kRecordingColor : kIdleColor);
    record_->setTitle(std::string(recording ? "" : kIdleTitle));
    workspace_->setHidden(recording);
}

void IWRecordControlsView::showLastClipCover(std::shared_ptr<const kit::Image> cover) {
    addClip_->setBackgroundImage(std::move(cover));
}

// The controller asks the engine for the newest clip's cover at this size, so the cover is made
// for the button that shows it.
kit::Size IWRecordControlsView::coverSize() const {
    return IW::size(*addClip_);
}

// -- The clip preview ------------------------------------------------------------------------

IWRecordClipPreviewView::IWRecordClipPreviewView(kit::Rect frame)
    : kit::VisualEffectView(kit::BlurEffectStyle::dark) {
    // The base is built from its blur style alone, so the frame is applied afterwards.
    setFrame(frame);
}

std::shared_ptr<IWRecordClipPreviewView> IWRecordClipPreviewView::create(kit::Rect frame) {
    std::shared_ptr<IWRecordClipPreviewView> self(new IWRecordClipPreviewView(frame));
    self->build();
    return self;
}

void IWRecordClipPreviewView::build() {
    setAccessibilityIdentifier(IWRecordPart::kClipPreview);
    setHidden(true);
    // The full-size close button is added before the player, so it lies beneath the player and
    // only taps outside the player reach it.
    close_ = part(std::make_shared<kit::Button>(), IWRecordPart::kClipPreviewClose);
    close_->addAction(
        kit::ControlEvent::touchUpInside,
        [handler = std::weak_ptr<std::function<void()>>(closeHandler_)](kit::Control&) {
            // The slot is read at tap time; a handler set after build is used, and an empty one is
            // skipped.
            if (auto h = handler.lock(); h && *h) (*h)();
        });
    addSubview(close_);
    player_ = part(IWPlayer::create(), IWRecordPart::kClipPreviewPlayer);
    addSubview(player_);
    placeParts();
}

void IWRecordClipPreviewView::layoutSubviews() {
    placeParts();
    kit::VisualEffectView::layoutSubviews();
}

// With w 375 the player is 281.25 high; on a 667-high view its top is at 192.875, centring it
// vertically.
void IWRecordClipPreviewView::placeParts() {
    const kit::Rect b = bounds();
    const double w = b.size.width;
    close_->setFrame(b);
    // The clips are 4:3; the player sits in the middle, and a tap around it closes the preview.
    player_->setFrame({0, (b.size.height - w * 3 / 4) / 2, w, w * 3 / 4});
}

// presenting_ is set before the fade-in, so isPresenting() is true from the first frame. The
// player starts while the view is transparent. Its completion resumes playback only if the view
// still lives and presenting_ is still set.
void IWRecordClipPreviewView::present(const kit::Url& clip) {
    presenting_ = true;
    player_->play(clip);
    setHidden(false);
    setAlpha(0);
    kit::View::animate(
        kFade, [this] { setAlpha(1); },
        kit::whileAlive(this, [](IWRecordClipPreviewView& self, bool) {
            if (self.presenting_) self.player_->resume();
        }));
}

// presenting_ stays set until the fade-out ends. Only then is the view hidden and the player
// disposed, so isPresenting() holds throughout the fade.
void IWRecordClipPreviewView::dismiss() {
    setAlpha(1);
    kit::View::animate(
        kFade, [this] { setAlpha(0); },
        kit::whileAlive(this, [](IWRecordClipPreviewView& self, bool) {
            self.setHidden(true);
            self.player_->dispose();
            self.presenting_ = false;
        }));
}

// -- The screen ------------------------------------------------------------------------------

IWVideoRecordView::Frames IWVideoRecordView::framesIn(kit::Rect bounds) {
    // The camera and the preview both cover the whole bounds. On a 375 by 667 screen, the strip's
    // 140-high band runs from 387 to 527, and the controls run from 557 to the bottom.
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    return {
        .camera = bounds,
        .clipStrip = {{0, h - 280}, {w, kStripTop + kStripBandHeight}},
        .controls = {{0, h - kControlsHeight}, {w, kControlsHeight}},
        .clipPreview = bounds,
    };
}

IWVideoRecordView::IWVideoRecordView(kit::Rect frame, double maxTime)
    : kit::View(frame), maxTime_(maxTime) {}

std::shared_ptr<IWVideoRecordView> IWVideoRecordView::create(kit::Rect frame, double maxTime) {
    std::shared_ptr<IWVideoRecordView> self(new IWVideoRecordView(frame, maxTime));
    self->build();
    return self;
}

// Subviews are added in drawing order, so the controls lie over the strip and the camera, and the
// preview covers everything.
void IWVideoRecordView::build() {
    setBackgroundColor(kit::Color::black());
    const Frames f = framesIn(bounds());
    camera_ = IWRecordCameraView::create(f.camera, maxTime_);
    clipStrip_ = IWRecordClipStripView::create(f.clipStrip);
    controls_ = IWRecordControlsView::create(f.controls);
    clipPreview_ = IWRecordClipPreviewView::create(f.clipPreview);
    addSubview(camera_);
    addSubview(clipStrip_);
    addSubview(controls_);
    addSubview(clipPreview_);
}

// Recomputes the frames with the same framesIn() used at build, so built and laid-out positions
// never disagree.
void IWVideoRecordView::layoutSubviews() {
    const Frames f = framesIn(bounds());
    camera_->setFrame(f.camera);
    clipStrip_->setFrame(f.clipStrip);
    controls_->setFrame(f.controls);
    clipPreview_->setFrame(f.clipPreview);
    kit::View::layoutSubviews();
}
