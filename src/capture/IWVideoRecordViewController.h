#pragma once
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseViewController.h"
#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWTimeProgressView.h"
#include "capture/IWVideoChoiceViewControllerDelegate.h"
#include "capture/IWVideoEditScrollView.h"
#include "kit/media/CaptureMovieFileOutput.h"
#include "kit/media/CaptureSession.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextView.h"
#include "kit/ui/VisualEffectView.h"
#include "storage/IWVideoManagerEngine.h"

class IWPlayer;

// The recording screen, root of the "JorvShowRecording" navigation: the back camera full
// screen; holding the record button records one clip of up to about ten seconds with the time
// bar running, and each finished clip is exported to MPEG-4 into the clip folder, stored as a row
// with the place where it was stored, and appended to the clip strip. Clips are subtitled,
// previewed, reordered and removed in the strip, earlier clips come from the clip choice, and
// next hands the clips in strip order, with their subtitles, to show publishing. One clip at a
// time: the record button and next do nothing until the last clip is exported and located.
// Main thread only; the capture output's callbacks are carried here from its worker.
class IWVideoRecordViewController : public IWBaseViewController,
                                    public IWVideoEditScrollViewDelegate,
                                    public IWVideoChoiceViewControllerDelegate {
public:
    static constexpr kit::SegueId kPubSegue{
        "idIWVideoRecordViewControllerToIWJorvShowPubViewController"};
    static constexpr kit::SegueId kChoiceSegue{
        "idIWVideoRecordViewControllerToIWVideoChoiceViewController"};
    // The travel-note editor, whose clips come from the clip choice.
    static constexpr kit::SegueId kMarkSegue{
        "idIWVideoRecordViewControllerToIWLookUpMarkEditViewController"};
    static constexpr const char* kIdleTitle = "按住拍";
    // A clip whose row could not be stored: the file is removed and the user told.
    static constexpr const char* kNotStoredText = "视频保存失败！";
    static constexpr kit::Duration kNotStoredShownFor = std::chrono::seconds(2);
    static constexpr kit::Duration kRecordTick = std::chrono::seconds(1);
    static constexpr double kClipSeconds = 11;  // the tick that reaches it stops the clip
    static constexpr double kPreviewFade = 0.3;
    static constexpr double kMaxTime = 10;

    // Clip id to subtitle: a text, "" or the null marker (an entry holding no text).
    using Subtitles = IWJorvShowPubHandover::Subtitles;

    IWVideoRecordViewController();
    ~IWVideoRecordViewController() override;
    std::string typeName() const override { return "IWVideoRecordViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    // Actions.
    void toggleBtnClick();
    void flashBtnClick(kit::Button& button);
    void recordPress();
    void recordunPress();
    void backBtnClick();
    void outVideoPreviewClick();
    void nextBtnClick();
    void addVideoBtnClick();
    void markBtnClick();

    // The capture output's news, once on the main loop.
    void captureOutputDidStartRecording(const std::filesystem::path& file);
    void captureOutputDidFinishRecording(const std::filesystem::path& file,
                                         const std::optional<kit::Error>& error);

    // Clip strip and clip choice.
    void videoEditScrollViewLongPressItem(IWVideoEditScrollView&, IWVideoEditItemView&) override;
    void videoEditScrollViewStartEdit(IWVideoEditScrollView&) override;
    void videoEditScrollViewEndEdit(IWVideoEditScrollView&) override;
    void videoEditScrollViewClickItem(IWVideoEditScrollView&, IWVideoEditItemView& item) override;
    void videoEditScrollViewDelItem(IWVideoEditScrollView&, IWVideoEditItemView&) override;
    void videoChoiceViewController(IWVideoChoiceViewController& controller,
                                   const std::vector<IWDBJvVideos>& choice) override;

    // Own operations.
    void startRecord();
    void stopRecord();
    void recordTimerAction();
    void layoutWillRecording();
    void showNotStored();
    void layoutWillStopRecording();
    void layoutStopRecording();
    static std::shared_ptr<kit::CaptureDevice> getCameraDeviceWithPosition(
        kit::CaptureDevicePosition position);
    void changeDeviceProperty(const std::function<void(kit::CaptureDevice&)>& change);
    void checkNextBtn();
    void editSubTile(int64_t videoId);
    void stopEditSubTitle();

    // State and outlets, for the screen's tests and the tour.
    const std::shared_ptr<kit::CaptureSession>& captureSession() const { return captureSession_; }
    const std::shared_ptr<kit::CaptureDeviceInput>& captureDeviceInput() const {
        return captureDeviceInput_;
    }
    const std::shared_ptr<kit::CaptureMovieFileOutput>& captureMovieFileOutput() const {
        return captureMovieFileOutput_;
    }
    const std::shared_ptr<kit::CaptureVideoPreviewLayer>& captureVideoPreviewLayer() const {
        return captureVideoPreviewLayer_;
    }
    IWVideoManagerEngine& videoManager() { return videoManager_; }
    bool isRecordTimerRunning() const { return recordTimer_ && recordTimer_->isValid(); }
    const Subtitles& subtitles() const { return subtitles_; }
    bool videoPreview() const { return videoPreview_; }
    // A recording or its export is in progress.
    bool isBusy() const { return recording_ || converting_; }

    const std::shared_ptr<kit::View>& workspaceView() const { return workspaceView_; }
    const std::shared_ptr<kit::View>& previewView() const { return previewView_; }
    const std::shared_ptr<kit::View>& recordView() const { return recordView_; }
    const std::shared_ptr<kit::BarButtonItem>& nextBarButtonItem() const { return next_; }
    const std::shared_ptr<kit::BarButtonItem>& backBarButtonItem() const { return back_; }
    const std::shared_ptr<kit::Button>& recordButton() const { return recordButton_; }
    const std::shared_ptr<kit::Button>& addVideoButton() const { return addVideoButton_; }
    const std::shared_ptr<kit::Button>& markButton() const { return markButton_; }
    const std::shared_ptr<kit::Button>& toggleButton() const { return toggleButton_; }
    const std::shared_ptr<kit::Button>& flashButton() const { return flashButton_; }
    const std::shared_ptr<IWTimeProgressView>& timeProgressView() const {
        return timeProgressView_;
    }
    const std::shared_ptr<IWVideoEditScrollView>& videoEditScrollView() const {
        return videoEditScrollView_;
    }
    const std::shared_ptr<kit::View>& videoEditScrollViewOutView() const {
        return videoEditScrollViewOutView_;
    }
    const std::shared_ptr<kit::View>& subtitleEditWapperView() const {
        return subtitleEditWapperView_;
    }
    const std::shared_ptr<kit::TextView>& subtitleTextView() const { return subtitleTextView_; }
    const std::shared_ptr<kit::VisualEffectView>& videoPreviewWapperEffectView() const {
        return videoPreviewWapperEffectView_;
    }
    const std::shared_ptr<kit::Button>& videoPreviewCloseButton() const {
        return videoPreviewCloseButton_;
    }
    const std::shared_ptr<IWPlayer>& videoPreviewPlayer() const { return videoPreviewPlayer_; }

    class CaptureRelay;

private:
    void buildCaptureSession();
    void tearDownCaptureSession();
    void showServiceAlert(const std::string& message);
    void exportRecording(const std::filesystem::path& recording);
    void storeTypedSubtitle();
    void closePreview();

    std::shared_ptr<kit::CaptureSession> captureSession_;
    std::shared_ptr<kit::CaptureDeviceInput> captureDeviceInput_;
    std::shared_ptr<kit::CaptureMovieFileOutput> captureMovieFileOutput_;
    std::shared_ptr<kit::CaptureVideoPreviewLayer> captureVideoPreviewLayer_;
    IWVideoManagerEngine videoManager_;
    std::unique_ptr<kit::Timer> recordTimer_;
    Subtitles subtitles_;
    bool videoPreview_ = false;
    bool recording_ = false;
    bool converting_ = false;
    std::shared_ptr<CaptureRelay> relay_;

    std::shared_ptr<kit::View> workspaceView_;
    std::shared_ptr<kit::View> previewView_;
    std::shared_ptr<kit::View> recordView_;
    std::shared_ptr<kit::BarButtonItem> next_;
    std::shared_ptr<kit::BarButtonItem> back_;
    std::shared_ptr<kit::Button> recordButton_;
    std::shared_ptr<kit::Button> addVideoButton_;
    std::shared_ptr<kit::Button> markButton_;
    std::shared_ptr<kit::Button> toggleButton_;
    std::shared_ptr<kit::Button> flashButton_;
    std::shared_ptr<IWTimeProgressView> timeProgressView_;
    std::shared_ptr<IWVideoEditScrollView> videoEditScrollView_;
    std::shared_ptr<kit::View> videoEditScrollViewOutView_;
    std::shared_ptr<kit::View> subtitleEditWapperView_;
    std::shared_ptr<kit::TextView> subtitleTextView_;
    std::shared_ptr<kit::VisualEffectView> videoPreviewWapperEffectView_;
    std::shared_ptr<kit::Button> videoPreviewCloseButton_;
    std::shared_ptr<IWPlayer> videoPreviewPlayer_;
};
