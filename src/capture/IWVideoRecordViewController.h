#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWVideoChoiceViewControllerDelegate.h"
#include "capture/IWVideoEditScrollView.h"
#include "capture/IWVideoRecordView.h"
#include "kit/base/Result.h"
#include "kit/base/TypeName.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"

class IWVideoRecordEngine;

// The recording screen, root of the "JorvShowRecording" navigation: the back camera full
// screen; holding the record button records one clip of up to about ten seconds with the time
// bar running, and each finished clip is exported to MPEG-4 into the clip folder, stored as a row
// with the place where it was stored, and appended to the clip strip. Clips are subtitled,
// previewed, reordered and removed in the strip, earlier clips come from the clip choice, and
// next hands the clips in strip order, with their subtitles, to show publishing. One clip at a
// time: the record button and next do nothing until the last clip is exported and located.
//
// The camera, the files and the rows are the engine's; the screen asks it and shows what it
// answers. Its view is an IWVideoRecordView, whose parts build and place themselves and send
// their actions here; tests and the tour find them by their IWRecordPart identifiers. Main
// thread only.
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
    static constexpr const char* kIdleTitle = IWRecordControlsView::kIdleTitle;
    // A clip whose row could not be stored: the file is removed and the user told.
    static constexpr const char* kNotStoredText = "视频保存失败！";
    static constexpr kit::Duration kNotStoredShownFor = std::chrono::seconds(2);
    static constexpr kit::Duration kRecordTick = std::chrono::seconds(1);
    static constexpr double kClipSeconds = 11;  // the tick that reaches it stops the clip
    static constexpr double kPreviewFade = IWRecordClipPreviewView::kFade;
    static constexpr double kMaxTime = 10;

    // Clip id to subtitle: a text, "" or the null marker (an entry holding no text).
    using Subtitles = IWJorvShowPubHandover::Subtitles;

    IWVideoRecordViewController();
    ~IWVideoRecordViewController() override;
    KIT_TYPE_NAME(IWVideoRecordViewController)

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    // Actions.
    void backBtnClick();
    void outVideoPreviewClick();
    void nextBtnClick();

    // Clip strip and clip choice.
    void videoEditScrollViewLongPressItem(IWVideoEditScrollView&, IWVideoEditItemView&) override;
    void videoEditScrollViewStartEdit(IWVideoEditScrollView&) override;
    void videoEditScrollViewEndEdit(IWVideoEditScrollView&) override;
    void videoEditScrollViewClickItem(IWVideoEditScrollView&, IWVideoEditItemView& item) override;
    void videoEditScrollViewDelItem(IWVideoEditScrollView&, IWVideoEditItemView&) override;
    void videoChoiceViewController(IWVideoChoiceViewController& controller,
                                   const std::vector<IWDBJvVideos>& choice) override;

    // Next goes on, and the subtitle editor shows, while the strip has clips.
    void checkNextBtn();

    // State, for the screen's tests and the tour.
    IWVideoRecordEngine& engine() { return *engine_; }
    bool isRecordTimerRunning() const { return recordTimer_ && recordTimer_->isValid(); }
    const Subtitles& subtitles() const { return subtitles_; }
    bool videoPreview() const;
    // A recording or its export is in progress.
    bool isBusy() const;

private:
    void controlsAction(IWRecordControlsView::Action action, kit::Button& button);
    void startRecord();
    void recordingStarted();
    void stopRecord();
    void recordTimerAction();
    void clipEnded(kit::Result<int64_t> clip);
    void showIdle();
    void appendToStrip(int64_t videoId);
    void showServiceAlert(const std::string& message);
    void editSubTile(int64_t videoId);
    void stopEditSubTitle();
    void storeTypedSubtitle();
    IWVideoRecordView& recordView() const;

    std::shared_ptr<IWVideoRecordView> recordView_;  // the view, as what it is
    std::shared_ptr<IWVideoRecordEngine> engine_;
    std::unique_ptr<kit::Timer> recordTimer_;
    Subtitles subtitles_;
    std::shared_ptr<kit::BarButtonItem> next_;
};
