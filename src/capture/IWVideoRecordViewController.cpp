#include "capture/IWVideoRecordViewController.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "capture/IWClipFileName.h"
#include "capture/IWVideoChoiceViewController.h"
#include "device/IWLocationManager.h"
#include "kit/base/Paths.h"
#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/media/ExportSession.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "player/IWPlayer.h"
#include "ui/AlertCompletion.h"
#include "ui/StringIW.h"
#include "ui/ViewGeometry.h"

namespace fs = std::filesystem;

namespace {

const kit::Color kRecordingColor = kit::Color::fromRGB(0, 153, 224, 1);
const kit::Color kIdleColor = kit::Color::fromRGB(0, 0, 0, 0.35);
const kit::Color kEditShade = kit::Color::fromRGB(0, 0, 0, 0.45);

constexpr const char* kCameraAlert =
    "您的手机未开启相机服务，您可在设置中开启服务器。\r(设置-隐私-相机-开启Trevomi相机服务)";
constexpr const char* kMicrophoneAlert =
    "您的手机未开启麦克风服务，您可在设置中开启服务。\r(设置-隐私-麦克风-开启Trevomi麦克风服务)";

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

// The capture output calls on its worker thread; this carries each call to the main loop, where
// it reaches the screen only while the screen is there.
class IWVideoRecordViewController::CaptureRelay : public kit::CaptureFileOutputRecordingDelegate {
public:
    explicit CaptureRelay(std::weak_ptr<kit::ViewController> screen) : screen_(std::move(screen)) {}

    void didStartRecording(const std::shared_ptr<kit::CaptureMovieFileOutput>&,
                           const fs::path& file,
                           const std::vector<std::shared_ptr<kit::CaptureConnection>>&) override {
        kit::dispatchMain([screen = screen_, file] {
            if (auto self = std::static_pointer_cast<IWVideoRecordViewController>(screen.lock()))
                self->captureOutputDidStartRecording(file);
        });
    }

    void didFinishRecording(const std::shared_ptr<kit::CaptureMovieFileOutput>&,
                            const fs::path& file,
                            const std::vector<std::shared_ptr<kit::CaptureConnection>>&,
                            const std::optional<kit::Error>& error) override {
        kit::dispatchMain([screen = screen_, file, error] {
            if (auto self = std::static_pointer_cast<IWVideoRecordViewController>(screen.lock()))
                self->captureOutputDidFinishRecording(file, error);
            else
                removeQuietly(file);
        });
    }

private:
    std::weak_ptr<kit::ViewController> screen_;
};

IWVideoRecordViewController::IWVideoRecordViewController() = default;
IWVideoRecordViewController::~IWVideoRecordViewController() = default;

// -- The interface file ----------------------------------------------------------------------

void IWVideoRecordViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    const double w = screen.size.width;
    const double h = screen.size.height;
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::black());

    previewView_ = std::make_shared<kit::View>(screen);
    root->addSubview(previewView_);

    subtitleEditWapperView_ = std::make_shared<kit::View>(kit::Rect{{0, h - 280}, {w, 44}});
    subtitleTextView_ = std::make_shared<kit::TextView>(kit::Rect{{12, 4}, {w - 24, 36}});
    subtitleTextView_->setFont(kit::Font::systemFont(14));
    subtitleTextView_->setTextColor(kit::Color::white());
    subtitleTextView_->setBackgroundColor(kit::Color::fromRGB(0, 0, 0, 0.3));
    subtitleEditWapperView_->addSubview(subtitleTextView_);
    root->addSubview(subtitleEditWapperView_);

    videoEditScrollViewOutView_ = std::make_shared<kit::View>(kit::Rect{{0, h - 230}, {w, 90}});
    videoEditScrollView_ = std::make_shared<IWVideoEditScrollView>(
        kit::Rect{{0, 5}, {w, IWVideoEditItemView::kHeight}});
    videoEditScrollViewOutView_->addSubview(videoEditScrollView_);
    root->addSubview(videoEditScrollViewOutView_);

    timeProgressView_ =
        std::make_shared<IWTimeProgressView>(kit::Rect{{0, h - 130}, {w, 14}}, kMaxTime);
    timeProgressView_->awakeFromNib();
    root->addSubview(timeProgressView_);

    workspaceView_ = std::make_shared<kit::View>(kit::Rect{{0, h - 110}, {w, 110}});
    addVideoButton_ = std::make_shared<kit::Button>(kit::Rect{{30, 30}, {50, 50}});
    toggleButton_ = std::make_shared<kit::Button>(kit::Rect{{w - 110, 35}, {40, 40}});
    toggleButton_->setTitle(std::string("镜头"));
    toggleButton_->setTitleColor(kit::Color::white());
    flashButton_ = std::make_shared<kit::Button>(kit::Rect{{w - 60, 35}, {40, 40}});
    flashButton_->setTitle(std::string("闪光"));
    flashButton_->setTitleColor(kit::Color::white());
    // Where a travel note is written: with the clips of this device, beside the clip choice.
    markButton_ = std::make_shared<kit::Button>(kit::Rect{{88, 35}, {44, 40}});
    markButton_->setTitle(std::string("游记"));
    markButton_->setTitleColor(kit::Color::white());
    workspaceView_->addSubview(addVideoButton_);
    workspaceView_->addSubview(markButton_);
    workspaceView_->addSubview(toggleButton_);
    workspaceView_->addSubview(flashButton_);
    root->addSubview(workspaceView_);
    // The record button sits in the middle of the workspace's row, above it.
    recordView_ = std::make_shared<kit::View>(kit::Rect{{w / 2 - 50, h - 110}, {100, 110}});
    recordButton_ = std::make_shared<kit::Button>(kit::Rect{{10, 15}, {80, 80}});
    recordButton_->layer().setCornerRadius(40);
    recordButton_->setTitleColor(kit::Color::white());
    // The ring marks the button on any picture; its own colour inside says whether it records.
    recordButton_->setBackgroundImage(kit::Image::named("vr_record"));
    recordView_->addSubview(recordButton_);
    root->addSubview(recordView_);

    videoPreviewWapperEffectView_ =
        std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::dark);
    videoPreviewWapperEffectView_->setFrame(screen);
    videoPreviewWapperEffectView_->setHidden(true);
    videoPreviewCloseButton_ = std::make_shared<kit::Button>(screen);
    videoPreviewWapperEffectView_->addSubview(videoPreviewCloseButton_);
    // The clips are 4:3; the player sits in the middle, and a tap around it closes the preview.
    videoPreviewPlayer_ = IWPlayer::create({0, (h - w * 3 / 4) / 2, w, w * 3 / 4});
    videoPreviewWapperEffectView_->addSubview(videoPreviewPlayer_);
    root->addSubview(videoPreviewWapperEffectView_);
    setView(root);
}

void IWVideoRecordViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    videoManager_ = IWVideoManagerEngine();
    subtitles_.clear();
    relay_ = std::make_shared<CaptureRelay>(weak_from_this());

    using Self = IWVideoRecordViewController;
    auto item = [this](void (Self::*action)()) {
        return kit::whileAlive(this, [action](Self& s, kit::BarButtonItem&) { (s.*action)(); });
    };
    auto tap = [this](void (Self::*action)()) {
        return kit::whileAlive(this, [action](Self& s, kit::Control&) { (s.*action)(); });
    };
    back_ = std::make_shared<kit::BarButtonItem>(std::string("返回"), item(&Self::backBtnClick));
    next_ = std::make_shared<kit::BarButtonItem>(std::string("下一步"), item(&Self::nextBtnClick));
    navigationItem().setLeftBarButtonItem(back_);
    navigationItem().setRightBarButtonItem(next_);

    recordButton_->addAction(kit::ControlEvent::touchDown, tap(&Self::recordPress));
    recordButton_->addAction(kit::ControlEvent::touchUpInside | kit::ControlEvent::touchUpOutside,
                             tap(&Self::recordunPress));
    toggleButton_->addAction(kit::ControlEvent::touchUpInside, tap(&Self::toggleBtnClick));
    flashButton_->addAction(kit::ControlEvent::touchUpInside,
                            kit::whileAlive(this, [](Self& s, kit::Control& c) {
                                s.flashBtnClick(static_cast<kit::Button&>(c));
                            }));
    addVideoButton_->addAction(kit::ControlEvent::touchUpInside, tap(&Self::addVideoBtnClick));
    markButton_->addAction(kit::ControlEvent::touchUpInside, tap(&Self::markBtnClick));
    videoPreviewCloseButton_->addAction(kit::ControlEvent::touchUpInside,
                                        tap(&Self::outVideoPreviewClick));
    videoEditScrollView_->setVsdelegate(std::static_pointer_cast<IWVideoEditScrollViewDelegate>(
        std::static_pointer_cast<Self>(shared_from_this())));

    layoutStopRecording();
    checkNextBtn();
}

// -- The capture session ---------------------------------------------------------------------

std::shared_ptr<kit::CaptureDevice> IWVideoRecordViewController::getCameraDeviceWithPosition(
    kit::CaptureDevicePosition position) {
    for (const auto& device : kit::CaptureDevice::devices(kit::CaptureMediaType::video))
        if (device->position() == position) return device;
    return nullptr;
}

void IWVideoRecordViewController::tearDownCaptureSession() {
    if (captureVideoPreviewLayer_ && previewView_)
        previewView_->layer().removeSublayer(captureVideoPreviewLayer_.get());
    if (captureSession_) captureSession_->stopRunning();
    captureVideoPreviewLayer_.reset();
    captureMovieFileOutput_.reset();
    captureDeviceInput_.reset();
    captureSession_.reset();
}

void IWVideoRecordViewController::showServiceAlert(const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, message, std::weak_ptr<kit::AlertViewDelegate>{}, std::string("我知道了"),
        std::vector<std::string>{});
    IW::showWithCompleteBlock(*alert, kit::whileAlive(this, [](IWVideoRecordViewController& self,
                                                               int64_t) { self.dismiss(true); }));
}

void IWVideoRecordViewController::buildCaptureSession() {
    tearDownCaptureSession();
    captureSession_ = std::make_shared<kit::CaptureSession>();
    if (captureSession_->canSetSessionPreset(kit::CaptureSessionPreset::k640x480))
        captureSession_->setSessionPreset(kit::CaptureSessionPreset::k640x480);
    auto camera = getCameraDeviceWithPosition(kit::CaptureDevicePosition::back);
    if (!camera) return;
    auto microphone = kit::CaptureDevice::defaultDevice(kit::CaptureMediaType::audio);
    auto cameraInput = kit::CaptureDeviceInput::create(camera);
    if (!cameraInput) {
        showServiceAlert(kCameraAlert);
        return;
    }
    captureDeviceInput_ = *cameraInput;
    // A device without a microphone fails here as a refused one does.
    auto microphoneInput = kit::CaptureDeviceInput::create(microphone);
    if (!microphoneInput) {
        // A clip without sound would publish silently; the user is told why nothing records.
        captureDeviceInput_.reset();
        showServiceAlert(kMicrophoneAlert);
        return;
    }
    captureMovieFileOutput_ = std::make_shared<kit::CaptureMovieFileOutput>();
    if (captureSession_->canAddInput(*cameraInput)) {
        captureSession_->addInput(*cameraInput);
        captureSession_->addInput(*microphoneInput);
    }
    if (captureSession_->canAddOutput(captureMovieFileOutput_)) {
        captureSession_->addOutput(captureMovieFileOutput_);
        auto connection =
            captureMovieFileOutput_->connectionWithMediaType(kit::CaptureMediaType::video);
        if (connection && connection->isVideoStabilizationSupported())
            connection->setPreferredVideoStabilizationMode(kit::VideoStabilizationMode::automatic);
    }
    captureVideoPreviewLayer_ = std::make_shared<kit::CaptureVideoPreviewLayer>(captureSession_);
    captureVideoPreviewLayer_->setFrame(kit::Screen::main().bounds());
    captureVideoPreviewLayer_->setVideoGravity(kit::VideoGravity::resizeAspectFill);
    previewView_->layer().addSublayer(captureVideoPreviewLayer_);
}

void IWVideoRecordViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    buildCaptureSession();
}

void IWVideoRecordViewController::viewDidAppear(bool animated) {
    IWBaseViewController::viewDidAppear(animated);
    if (captureSession_) captureSession_->startRunning();
}

void IWVideoRecordViewController::viewDidDisappear(bool animated) {
    IWBaseViewController::viewDidDisappear(animated);
    if (captureSession_) captureSession_->stopRunning();
    // Edit mode keeps a tap recogniser on the window; it goes with the screen.
    videoEditScrollView_->setEditing(false);
}

void IWVideoRecordViewController::toggleBtnClick() {
    if (!captureSession_ || !captureDeviceInput_) return;
    const auto position =
        captureDeviceInput_->device()->position() == kit::CaptureDevicePosition::back
            ? kit::CaptureDevicePosition::front
            : kit::CaptureDevicePosition::back;
    auto input = kit::CaptureDeviceInput::create(getCameraDeviceWithPosition(position));
    if (!input) return;
    captureSession_->beginConfiguration();
    captureSession_->removeInput(captureDeviceInput_);
    if (captureSession_->canAddInput(*input)) {
        captureSession_->addInput(*input);
        captureDeviceInput_ = *input;
    } else {
        captureSession_->addInput(captureDeviceInput_);  // keep the camera that worked
    }
    captureSession_->commitConfiguration();
}

void IWVideoRecordViewController::changeDeviceProperty(
    const std::function<void(kit::CaptureDevice&)>& change) {
    if (!captureDeviceInput_) return;
    auto device = captureDeviceInput_->device();
    if (!device->lockForConfiguration()) return;
    change(*device);
    device->unlockForConfiguration();
}

void IWVideoRecordViewController::flashBtnClick(kit::Button& button) {
    button.setSelected(!button.isSelected());
    const auto mode = button.isSelected() ? kit::CaptureTorchMode::on : kit::CaptureTorchMode::off;
    changeDeviceProperty([mode](kit::CaptureDevice& device) {
        if (device.isTorchModeSupported(mode)) device.setTorchMode(mode);
    });
}

// -- Recording -------------------------------------------------------------------------------

void IWVideoRecordViewController::recordPress() {
    startRecord();
}

void IWVideoRecordViewController::recordunPress() {
    if (!captureMovieFileOutput_ || !captureSession_ || !captureSession_->isRunning()) return;
    timeProgressView_->setTime(0, false);
    stopRecord();
}

void IWVideoRecordViewController::startRecord() {
    // Without a running session and its output there is nothing to record with.
    if (!captureMovieFileOutput_ || !captureSession_ || !captureSession_->isRunning()) return;
    if (captureMovieFileOutput_->isRecording()) return;
    // The last clip is not in the strip until it is exported and located; a clip begun meanwhile
    // would be covered by the idle layout that its predecessor ends with.
    if (isBusy()) return;
    layoutWillRecording();
    recording_ = true;
    captureMovieFileOutput_->startRecording(IWFreeClipFileName(kit::Paths::tmp(), "mov"), relay_);
}

void IWVideoRecordViewController::stopRecord() {
    layoutWillStopRecording();
    if (captureMovieFileOutput_) captureMovieFileOutput_->stopRecording();
}

void IWVideoRecordViewController::captureOutputDidStartRecording(const fs::path&) {
    timeProgressView_->setTime(0, false);
    timeProgressView_->setTime(1);
    recordTimer_ = std::make_unique<kit::Timer>(
        kRecordTick, true, kit::whileAlive(this, &IWVideoRecordViewController::recordTimerAction));
}

void IWVideoRecordViewController::recordTimerAction() {
    const double t = timeProgressView_->time() + 1;
    if (t >= kClipSeconds) stopRecord();
    if (t <= kClipSeconds) timeProgressView_->setTime(t);
}

void IWVideoRecordViewController::captureOutputDidFinishRecording(
    const fs::path& file, const std::optional<kit::Error>& error) {
    recording_ = false;
    if (recordTimer_) recordTimer_->invalidate();
    // Only a complete file is worth converting: no error, or one that says the file finished.
    if (error && !kit::recordingSuccessfullyFinished(*error)) {
        removeQuietly(file);
        checkNextBtn();
        layoutStopRecording();
        return;
    }
    exportRecording(file);
}

void IWVideoRecordViewController::exportRecording(const fs::path& recording) {
    const auto presets = kit::ExportSession::exportPresetsCompatibleWithAsset(recording);
    auto exporter =
        std::find(presets.begin(), presets.end(), kit::ExportSession::kPresetHighestQuality) !=
                presets.end()
            ? kit::ExportSession::create(recording, kit::ExportSession::kPresetHighestQuality)
            : nullptr;
    if (!exporter) {
        removeQuietly(recording);
        checkNextBtn();
        layoutStopRecording();
        return;
    }
    const auto reserved = IWReserveClipFile(IWVideoManagerEngine::getVideoDocument(), "mp4");
    if (!reserved) {
        removeQuietly(recording);
        checkNextBtn();
        layoutStopRecording();
        return;
    }
    const fs::path clip = *reserved;
    // The export never writes over a file, and the reserved name is one: it writes beside it and
    // takes the name over when it is done.
    const fs::path partial = fs::path(clip).concat(".part");
    removeQuietly(partial);
    exporter->setOutputURL(partial);
    exporter->setOutputFileType(kit::ExportFileType::mpeg4);
    // Published clips are read while they download: the index goes first.
    exporter->setShouldOptimizeForNetworkUse(true);
    converting_ = true;
    auto weak = std::weak_ptr<kit::ViewController>(weak_from_this());
    exporter->exportAsynchronously([weak, exporter, recording, clip, partial] {
        bool completed = exporter->status() == kit::ExportStatus::completed;
        std::error_code ec;
        if (completed) fs::rename(partial, clip, ec);
        if (!completed || ec) {
            completed = false;
            removeQuietly(partial);
            removeQuietly(clip);
        }
        kit::dispatchMain([weak, recording, clip, completed] {
            removeQuietly(recording);
            auto screen = [weak] {
                return std::static_pointer_cast<IWVideoRecordViewController>(weak.lock());
            };
            if (!completed) {
                if (auto self = screen()) {
                    self->converting_ = false;
                    self->checkNextBtn();
                    self->layoutStopRecording();
                }
                return;
            }
            // The clip is stored even when the screen has gone meanwhile; only the strip and
            // the layout need the screen.
            IWLocationManager::sharedInstance()->getBaiduCurrentLoaction(
                [screen, clip](std::optional<kit::UserLocation> place, std::optional<kit::Error>) {
                    IWDBJvVideos row;
                    row.video_name = clip.filename().string();
                    if (place && place->location) {
                        row.lat = place->location->coordinate.latitude;
                        row.lng = place->location->coordinate.longitude;
                    }
                    row.create_time = kit::clock().now();
                    IWVideoManagerEngine store;
                    const int64_t id = store.insert(row);
                    const bool stored = id != std::numeric_limits<int64_t>::min();
                    // A clip without its row is in no list and no strip: nothing could ever
                    // pick it or clear it away, so it does not stay on the disk.
                    if (!stored) removeQuietly(clip);
                    auto self = screen();
                    if (!self) return;
                    self->converting_ = false;
                    if (stored)
                        self->videoEditScrollView_->addVideo(id);
                    else
                        self->showNotStored();
                    self->checkNextBtn();
                    self->layoutStopRecording();
                });
        });
    });
}

// -- Layouts ---------------------------------------------------------------------------------

void IWVideoRecordViewController::showNotStored() {
    auto hud = kit::ProgressHUD::forView(view());
    hud->setRemoveFromSuperViewOnHide(true);
    view()->addSubview(hud);
    hud->setMode(kit::HUDMode::text);
    hud->setLabelText(std::string(kNotStoredText));
    hud->show(true);
    hud->hide(true, kNotStoredShownFor);
}

void IWVideoRecordViewController::layoutWillRecording() {
    recordButton_->setBackgroundColor(kRecordingColor);
    recordButton_->setTitle(std::string(""));
    workspaceView_->setHidden(true);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, true);
    timeProgressView_->setTime(0, false);
}

void IWVideoRecordViewController::layoutWillStopRecording() {
    if (recordTimer_) recordTimer_->invalidate();
}

void IWVideoRecordViewController::layoutStopRecording() {
    recordButton_->setBackgroundColor(kIdleColor);
    recordButton_->setTitle(std::string(kIdleTitle));
    workspaceView_->setHidden(false);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    std::shared_ptr<const kit::Image> cover;
    if (auto last = videoManager_.getLastVideo(); last && last->video_id)
        cover = videoManager_.getVideCover(*last->video_id, IW::size(*addVideoButton_));
    addVideoButton_->setBackgroundImage(cover);
}

void IWVideoRecordViewController::checkNextBtn() {
    const bool any = !videoEditScrollView_->getVideoList().empty();
    if (next_) next_->setEnabled(any);
    subtitleEditWapperView_->setHidden(!any);
}

// -- Subtitles -------------------------------------------------------------------------------

void IWVideoRecordViewController::editSubTile(int64_t videoId) {
    subtitleEditWapperView_->setHidden(false);
    const std::string typed = subtitleTextView_->text();
    const int64_t editing = subtitleTextView_->tag();
    subtitleTextView_->setTag(videoId);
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
    subtitleTextView_->setText(it != subtitles_.end() && it->second ? *it->second : std::string());
}

void IWVideoRecordViewController::stopEditSubTitle() {
    subtitleEditWapperView_->setHidden(true);
    // With no clip chosen yet the text stays in the editor for the clip chosen next.
    if (subtitleTextView_->tag() == 0) return;
    const std::string& typed = subtitleTextView_->text();
    subtitles_[subtitleTextView_->tag()] =
        IW::isEmpty(typed) ? std::nullopt : std::optional<std::string>(typed);
}

void IWVideoRecordViewController::storeTypedSubtitle() {
    const std::string& typed = subtitleTextView_->text();
    int64_t clip = subtitleTextView_->tag();
    if (clip == 0) {
        // Typed with no clip chosen: it goes with the clip the show opens with.
        if (IW::isEmpty(typed)) return;
        const auto strip = videoEditScrollView_->getVideoList();
        if (strip.empty() || !strip.front().video_id) return;
        clip = *strip.front().video_id;
    }
    subtitles_[clip] = IW::isEmpty(typed) ? std::string() : typed;
}

// -- Strip, choice, preview ------------------------------------------------------------------

void IWVideoRecordViewController::videoEditScrollViewLongPressItem(IWVideoEditScrollView&,
                                                                   IWVideoEditItemView&) {}

void IWVideoRecordViewController::videoEditScrollViewStartEdit(IWVideoEditScrollView&) {
    videoEditScrollViewOutView_->setBackgroundColor(kEditShade);
    stopEditSubTitle();
}

void IWVideoRecordViewController::videoEditScrollViewEndEdit(IWVideoEditScrollView&) {
    videoEditScrollViewOutView_->setBackgroundColor(kit::Color::clear());
}

void IWVideoRecordViewController::videoEditScrollViewClickItem(IWVideoEditScrollView& strip,
                                                               IWVideoEditItemView& item) {
    if (strip.editing()) return;
    editSubTile(item.tag());
    if (!item.play() || !item.videoInfo() || !item.videoInfo()->video_name) return;
    videoPreview_ = true;
    const fs::path file = IWVideoManagerEngine::getVideoDocument() / *item.videoInfo()->video_name;
    videoPreviewPlayer_->play(kit::Url::fileUrl(file.string()));
    auto effect = videoPreviewWapperEffectView_;
    effect->setHidden(false);
    effect->setAlpha(0);
    kit::View::animate(
        kPreviewFade, [&] { effect->setAlpha(1); },
        kit::whileAlive(this, [](IWVideoRecordViewController& self, bool) {
            if (self.videoPreview_) self.videoPreviewPlayer_->resume();
        }));
}

void IWVideoRecordViewController::videoEditScrollViewDelItem(IWVideoEditScrollView&,
                                                             IWVideoEditItemView&) {
    checkNextBtn();
}

void IWVideoRecordViewController::videoChoiceViewController(
    IWVideoChoiceViewController&, const std::vector<IWDBJvVideos>& choice) {
    for (const auto& row : choice)
        if (row.video_id) videoEditScrollView_->addVideo(*row.video_id);
    checkNextBtn();
}

void IWVideoRecordViewController::outVideoPreviewClick() {
    closePreview();
}

void IWVideoRecordViewController::closePreview() {
    auto effect = videoPreviewWapperEffectView_;
    effect->setAlpha(1);
    kit::View::animate(
        kPreviewFade, [&] { effect->setAlpha(0); },
        kit::whileAlive(this, [](IWVideoRecordViewController& self, bool) {
            self.videoPreviewWapperEffectView_->setHidden(true);
            self.videoPreviewPlayer_->dispose();
            self.videoPreview_ = false;
        }));
}

void IWVideoRecordViewController::backBtnClick() {
    if (videoPreview_) {
        closePreview();
        return;
    }
    dismiss(true);
}

void IWVideoRecordViewController::nextBtnClick() {
    if (isBusy()) return;  // the clip under way would be left out
    performSegue(kPubSegue);
}

void IWVideoRecordViewController::addVideoBtnClick() {
    triggerSegue(kChoiceSegue);
}

void IWVideoRecordViewController::markBtnClick() {
    triggerSegue(kMarkSegue);
}

void IWVideoRecordViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kPubSegue) {
        storeTypedSubtitle();
        if (auto pub = std::dynamic_pointer_cast<IWJorvShowPubHandover>(segue.destination())) {
            pub->setVideos(videoEditScrollView_->getVideoList());
            pub->setSubtitles(subtitles_);
        }
    } else if (segue.identifier() == kChoiceSegue) {
        if (auto choice =
                std::dynamic_pointer_cast<IWVideoChoiceViewController>(segue.destination()))
            choice->setDelegate(
                std::static_pointer_cast<IWVideoRecordViewController>(shared_from_this()));
    }
}
