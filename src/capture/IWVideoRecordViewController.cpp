/*
 * Runs the recording screen. It wires the view's parts and the navigation buttons to its handlers,
 * builds and runs the engine's capture session as the screen appears and disappears, and drives
 * one clip at a time from the record button into the strip. A press starts a recording; its news
 * callbacks run the time bar's timer, and its completion appends the stored clip or reports its
 * fault. A release, or the timer reaching kClipSeconds, stops the recording. Subtitles typed in
 * the editor are kept in subtitles_ under the clip id held in the editor's tag. They travel with
 * the strip's clips to the publishing screen on kPubSegue.
 */
#include "capture/IWVideoRecordViewController.h"

#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoRecordEngine.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "ui/AlertCompletion.h"
#include "ui/StringIW.h"
#include "ui/Toast.h"

namespace {

// Shown when the engine reports the camera or the microphone refused; the alert's single button
// closes the screen.
constexpr const char* kCameraAlert =
    "您的手机未开启相机服务，您可在设置中开启服务器。\r(设置-隐私-相机-开启Trevomi相机服务)";
constexpr const char* kMicrophoneAlert =
    "您的手机未开启麦克风服务，您可在设置中开启服务。\r(设置-隐私-麦克风-开启Trevomi麦克风服务)";

}  // namespace

IWVideoRecordViewController::IWVideoRecordViewController() = default;
IWVideoRecordViewController::~IWVideoRecordViewController() = default;

IWVideoRecordView& IWVideoRecordViewController::recordView() const {
    return *recordView_;
}

// recordView_ is null before loadView(), so this reads false then.
bool IWVideoRecordViewController::videoPreview() const {
    return recordView_ && recordView_->clipPreview().isPresenting();
}

// engine_ is null before viewDidLoad(), when nothing can be busy.
bool IWVideoRecordViewController::isBusy() const {
    return engine_ && engine_->isBusy();
}

void IWVideoRecordViewController::loadView() {
    recordView_ = IWVideoRecordView::create(kit::Screen::main().bounds(), kMaxTime);
    setView(recordView_);
}

// Each load makes a fresh engine and forgets the subtitles kept so far.
void IWVideoRecordViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    engine_ = IWVideoRecordEngine::create();
    subtitles_.clear();

    using Self = IWVideoRecordViewController;
    // Turns a member action into a bar-button callback that runs only while this controller lives.
    auto item = [this](void (Self::*action)()) {
        return kit::whileAlive(this, [action](Self& s, kit::BarButtonItem&) { (s.*action)(); });
    };
    navigationItem().setLeftBarButtonItem(
        std::make_shared<kit::BarButtonItem>(std::string("返回"), item(&Self::backBtnClick)));
    next_ = std::make_shared<kit::BarButtonItem>(std::string("下一步"), item(&Self::nextBtnClick));
    navigationItem().setRightBarButtonItem(next_);

    auto& screen = recordView();
    screen.controls().setActionHandler(
        kit::whileAlive(this, [](Self& s, IWRecordControlsView::Action action,
                                 kit::Button& button) { s.controlsAction(action, button); }));
    screen.clipPreview().setCloseHandler(
        kit::whileAlive(this, [](Self& s) { s.outVideoPreviewClick(); }));
    // The strip reports taps, edits and removals to this controller through a shared delegate
    // pointer.
    screen.clipStrip().strip().setVsdelegate(
        std::static_pointer_cast<IWVideoEditScrollViewDelegate>(
            std::static_pointer_cast<Self>(shared_from_this())));

    // Sets the start state: idle controls with the newest cover, and, while the strip is empty, a
    // disabled next button and a hidden subtitle editor.
    showIdle();
    checkNextBtn();
}

// -- The capture session ---------------------------------------------------------------------

void IWVideoRecordViewController::showServiceAlert(const std::string& message) {
    // The alert has no delegate; whichever button index comes back, the completion dismisses the
    // screen.
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, message, std::weak_ptr<kit::AlertViewDelegate>{}, std::string("我知道了"),
        std::vector<std::string>{});
    IW::showWithCompleteBlock(*alert, kit::whileAlive(this, [](IWVideoRecordViewController& self,
                                                               int64_t) { self.dismiss(true); }));
}

// The session is rebuilt on every appearance, and the feed swaps to the new layer or to none. A
// missing camera leaves the feed empty without a message; only the two refusals raise an alert.
void IWVideoRecordViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    auto preview = engine_->buildSession();
    recordView().camera().showCamera(preview ? *preview : nullptr);
    if (preview) return;
    if (preview.error().code == IWVideoRecordEngine::cameraRefused)
        showServiceAlert(kCameraAlert);
    else if (preview.error().code == IWVideoRecordEngine::microphoneRefused)
        // A clip without sound would publish silently; the user is told why nothing records.
        showServiceAlert(kMicrophoneAlert);
}

// The session runs only once the screen is on display, and viewDidDisappear stops it again.
void IWVideoRecordViewController::viewDidAppear(bool animated) {
    IWBaseViewController::viewDidAppear(animated);
    engine_->startRunning();
}

void IWVideoRecordViewController::viewDidDisappear(bool animated) {
    IWBaseViewController::viewDidDisappear(animated);
    engine_->stopRunning();
    // Edit mode keeps a tap recogniser on the window; it goes with the screen.
    recordView().clipStrip().strip().setEditing(false);
}

void IWVideoRecordViewController::controlsAction(IWRecordControlsView::Action action,
                                                 kit::Button& button) {
    using Action = IWRecordControlsView::Action;
    switch (action) {
        case Action::recordDown:
            startRecord();
            break;
        case Action::recordUp:
            // Ignored when there is no output or no running session, for instance after a refusal;
            // otherwise the bar drops to zero before the clip is stopped.
            if (!engine_->captureMovieFileOutput() || !engine_->isRunning()) return;
            recordView().camera().timeBar().setTime(0, false);
            stopRecord();
            break;
        case Action::addClip:
            triggerSegue(kChoiceSegue);
            break;
        case Action::mark:
            triggerSegue(kMarkSegue);
            break;
        case Action::toggleCamera:
            engine_->toggleCamera();
            break;
        case Action::flash:
            // The button's selected state is flipped first, and the torch follows it; the torch is
            // not read back from the device.
            button.setSelected(!button.isSelected());
            engine_->setTorch(button.isSelected());
            break;
    }
}

// -- Recording -------------------------------------------------------------------------------

void IWVideoRecordViewController::startRecord() {
    // The last clip is not in the strip until it is exported and located; a clip begun meanwhile
    // would be covered by the idle layout that its predecessor ends with. The engine refuses it.
    using Self = IWVideoRecordViewController;
    // Both callbacks run only while the controller lives.
    IWVideoRecordEngine::RecordingNews news{
        .didStart = kit::whileAlive(this, &Self::recordingStarted),
        .didStop = kit::whileAlive(this,
                                   [](Self& s) {
                                       // Stops the ticks however the recording ended, including a
                                       // stop that did not come through stopRecord().
                                       if (s.recordTimer_) s.recordTimer_->invalidate();
                                   }),
    };
    // The clip is stored even when the screen has gone meanwhile; only showing it needs the
    // screen.
    auto ended = [weak = weak_from_this()](kit::Result<int64_t> clip) {
        // Holds the controller weakly: the engine still stores the clip, and only showing it needs
        // the controller.
        if (auto self = std::static_pointer_cast<Self>(weak.lock())) self->clipEnded(clip);
    };
    // A refused start changes nothing on screen.
    if (!engine_->startRecording(std::move(news), std::move(ended))) return;
    auto& controls = recordView().controls();
    controls.showRecording(true);
    // The navigation bar stays hidden until showIdle() brings it back.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, true);
    recordView().camera().timeBar().setTime(0, false);
}

// The bar is reset, set to 1 for the first second, and then advanced by the repeating timer, which
// lives only while the controller does.
void IWVideoRecordViewController::recordingStarted() {
    auto& bar = recordView().camera().timeBar();
    bar.setTime(0, false);
    bar.setTime(1);
    recordTimer_ = std::make_unique<kit::Timer>(
        kRecordTick, true, kit::whileAlive(this, &IWVideoRecordViewController::recordTimerAction));
}

void IWVideoRecordViewController::stopRecord() {
    if (recordTimer_) recordTimer_->invalidate();
    engine_->stopRecording();
}

// Say kClipSeconds were 10. With the bar at 9, t is 10: the clip stops and the bar shows 10. A
// later tick gives 11, which stops again but leaves the bar at 10.
void IWVideoRecordViewController::recordTimerAction() {
    auto& bar = recordView().camera().timeBar();
    const double t = bar.time() + 1;
    if (t >= kClipSeconds) stopRecord();
    if (t <= kClipSeconds) bar.setTime(t);
}

// Only notStored gets a message, since the clip's file is gone with it; notRecorded and
// notExported end silently. Every outcome then refreshes the next button and returns to the idle
// layout.
void IWVideoRecordViewController::clipEnded(kit::Result<int64_t> clip) {
    if (clip)
        appendToStrip(*clip);
    else if (clip.error().code == IWVideoRecordEngine::notStored)
        IW::showToast(view(), kNotStoredText,
                      {.shownFor = kNotStoredShownFor, .margin = {}, .fontSize = {}});
    checkNextBtn();
    showIdle();
}

// Also refreshes the clip-choice button's cover, so a newly stored clip shows there.
void IWVideoRecordViewController::showIdle() {
    auto& controls = recordView().controls();
    controls.showRecording(false);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    controls.showLastClipCover(engine_->lastClipCover(controls.coverSize()));
}

// With no clips, the next button is disabled and the subtitle editor hidden; the editor's text and
// tag are left as they are.
void IWVideoRecordViewController::checkNextBtn() {
    auto& strip = recordView().clipStrip();
    const bool any = !strip.strip().getVideoList().empty();
    if (next_) next_->setEnabled(any);
    strip.setSubtitleEditorHidden(!any);
}

// -- Subtitles -------------------------------------------------------------------------------

void IWVideoRecordViewController::editSubTile(int64_t videoId) {
    // Tag 0 means no clip was chosen. Text typed then becomes the chosen clip's subtitle and stays
    // in the editor. Otherwise the previous clip's text is saved under its id, and the chosen
    // clip's subtitle is loaded. For example, editing clip 7 with "hi" and tapping clip 9 stores
    // "hi" under 7, loads 9's text or nothing, and sets the tag to 9.
    auto& strip = recordView().clipStrip();
    auto& editor = strip.subtitleText();
    strip.setSubtitleEditorHidden(false);
    const std::string typed = editor.text();
    const int64_t editing = editor.tag();
    editor.setTag(videoId);
    if (editing == 0) {
        // Written before any clip was chosen: it is the subtitle of the clip chosen now.
        if (!IW::isEmpty(typed)) {
            subtitles_[videoId] = typed;
            return;
        }
    } else {
        subtitles_[editing] = IW::isEmpty(typed) ? std::string() : typed;
    }
    auto it = subtitles_.find(videoId);
    editor.setText(it != subtitles_.end() && it->second ? *it->second : std::string());
}

// Hides the editor and saves the text under the tagged clip, empty text as no subtitle; the tag
// keeps that clip.
void IWVideoRecordViewController::stopEditSubTitle() {
    auto& strip = recordView().clipStrip();
    auto& editor = strip.subtitleText();
    strip.setSubtitleEditorHidden(true);
    // With no clip chosen yet the text stays in the editor for the clip chosen next.
    if (editor.tag() == 0) return;
    const std::string& typed = editor.text();
    subtitles_[editor.tag()] =
        IW::isEmpty(typed) ? std::nullopt : std::optional<std::string>(typed);
}

// Called just before publishing, so text still in the editor is not lost. Text typed with no clip
// chosen goes to the strip's first clip, if that clip has an id.
void IWVideoRecordViewController::storeTypedSubtitle() {
    auto& strip = recordView().clipStrip();
    const std::string& typed = strip.subtitleText().text();
    int64_t clip = strip.subtitleText().tag();
    if (clip == 0) {
        // Typed with no clip chosen: it goes with the clip the show opens with.
        if (IW::isEmpty(typed)) return;
        const auto clips = strip.strip().getVideoList();
        if (clips.empty() || !clips.front().video_id) return;
        clip = *clips.front().video_id;
    }
    subtitles_[clip] = IW::isEmpty(typed) ? std::string() : typed;
}

// -- Strip, choice, preview ------------------------------------------------------------------

void IWVideoRecordViewController::videoEditScrollViewLongPressItem(IWVideoEditScrollView&,
                                                                   IWVideoEditItemView&) {}

// Leaving subtitle editing first saves the typed text before the strip's clips can be reordered or
// removed.
void IWVideoRecordViewController::videoEditScrollViewStartEdit(IWVideoEditScrollView&) {
    recordView().clipStrip().setEditing(true);
    stopEditSubTitle();
}

void IWVideoRecordViewController::videoEditScrollViewEndEdit(IWVideoEditScrollView&) {
    recordView().clipStrip().setEditing(false);
}

// Taps are ignored while the strip is in edit mode. Otherwise the tapped clip becomes the
// subtitle's target, and the preview opens only when the item plays and its row names a file.
void IWVideoRecordViewController::videoEditScrollViewClickItem(IWVideoEditScrollView& strip,
                                                               IWVideoEditItemView& item) {
    if (strip.editing()) return;
    editSubTile(item.tag());
    if (!item.play() || !item.videoInfo()) return;
    if (auto file = IWVideoRecordEngine::clipFile(*item.videoInfo()))
        recordView().clipPreview().present(kit::Url::fileUrl(file->string()));
}

// The row and cover may be absent when the clip has gone or its file is unreadable; the strip gets
// them as they are.
void IWVideoRecordViewController::appendToStrip(int64_t videoId) {
    auto clip = IWVideoRecordEngine::storedClip(videoId, IWVideoEditScrollView::kCoverSize);
    recordView().clipStrip().strip().addVideo(videoId, std::move(clip.row), std::move(clip.cover));
}

void IWVideoRecordViewController::videoEditScrollViewDelItem(IWVideoEditScrollView&,
                                                             IWVideoEditItemView&) {
    checkNextBtn();
}

// Rows without an id are skipped, as the strip keys clips by id.
void IWVideoRecordViewController::videoChoiceViewController(
    IWVideoChoiceViewController&, const std::vector<IWDBJvVideos>& choice) {
    for (const auto& row : choice)
        if (row.video_id) appendToStrip(*row.video_id);
    checkNextBtn();
}

void IWVideoRecordViewController::outVideoPreviewClick() {
    recordView().clipPreview().dismiss();
}

// An open preview is closed first; a second tap leaves the screen.
void IWVideoRecordViewController::backBtnClick() {
    if (videoPreview()) {
        recordView().clipPreview().dismiss();
        return;
    }
    dismiss(true);
}

void IWVideoRecordViewController::nextBtnClick() {
    if (isBusy()) return;  // the clip under way would be left out
    performSegue(kPubSegue);
}

// The typed subtitle is stored before the publishing screen takes the clips and subtitles, so it
// goes with them.
void IWVideoRecordViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kPubSegue) {
        storeTypedSubtitle();
        if (auto pub = std::dynamic_pointer_cast<IWJorvShowPubHandover>(segue.destination())) {
            pub->setVideos(recordView().clipStrip().strip().getVideoList());
            pub->setSubtitles(subtitles_);
        }
    } else if (segue.identifier() == kChoiceSegue) {
        if (auto choice =
                std::dynamic_pointer_cast<IWVideoChoiceViewController>(segue.destination()))
            choice->setDelegate(
                std::static_pointer_cast<IWVideoRecordViewController>(shared_from_this()));
    }
}
