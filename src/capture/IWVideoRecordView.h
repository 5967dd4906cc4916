#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/IWTimeProgressView.h"
#include "capture/IWVideoEditScrollView.h"
#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/image/Image.h"
#include "kit/media/CaptureSession.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

class IWPlayer;

// What each part of the recording screen is for: its accessibility identifier, by which tests
// and the tour find it in the screen's tree.
namespace IWRecordPart {
inline constexpr const char* kCamera = "record.camera";  // holds the camera's preview layer
inline constexpr const char* kTimeBar = "record.timeBar";
inline constexpr const char* kSubtitleEditor = "record.subtitleEditor";
inline constexpr const char* kSubtitleText = "record.subtitleText";
inline constexpr const char* kClipStrip = "record.clipStrip";  // the band the strip sits in
inline constexpr const char* kClips = "record.clips";          // the strip itself
inline constexpr const char* kWorkspace = "record.workspace";  // the controls hidden meanwhile
inline constexpr const char* kRecord = "record.record";
inline constexpr const char* kAddClip = "record.addClip";
inline constexpr const char* kMark = "record.mark";
inline constexpr const char* kToggleCamera = "record.toggleCamera";
inline constexpr const char* kFlash = "record.flash";
inline constexpr const char* kClipPreview = "record.clipPreview";
inline constexpr const char* kClipPreviewClose = "record.clipPreviewClose";
inline constexpr const char* kClipPreviewPlayer = "record.clipPreviewPlayer";
}  // namespace IWRecordPart

// The recording screen is four parts, each building its own views and placing them in its
// layoutSubviews() from its own bounds (placed once when built, so sizes are right at once). The
// parts send their actions to the screen; they never talk to the engine. Each is made with its
// create(): a view joins a tree only once a shared_ptr owns it.

// The camera's picture, full screen, and the time bar above the controls.
class IWRecordCameraView final : public kit::View {
public:
    static std::shared_ptr<IWRecordCameraView> create(kit::Rect frame, double maxTime);
    KIT_TYPE_NAME(IWRecordCameraView)
    void layoutSubviews() override;

    // Shows the layer instead of the one shown before; nullptr shows none.
    void showCamera(std::shared_ptr<kit::CaptureVideoPreviewLayer> layer);
    IWTimeProgressView& timeBar() { return *timeBar_; }

private:
    IWRecordCameraView(kit::Rect frame, double maxTime);
    void build();
    void placeParts();

    double maxTime_;
    std::shared_ptr<kit::View> feed_;
    std::shared_ptr<kit::CaptureVideoPreviewLayer> shown_;
    std::shared_ptr<IWTimeProgressView> timeBar_;
};

// The subtitle editor of the selected clip over the strip of the clips recorded and chosen.
class IWRecordClipStripView final : public kit::View {
public:
    static std::shared_ptr<IWRecordClipStripView> create(kit::Rect frame);
    KIT_TYPE_NAME(IWRecordClipStripView)
    void layoutSubviews() override;

    IWVideoEditScrollView& strip() { return *strip_; }
    kit::TextView& subtitleText() { return *subtitleText_; }
    void setSubtitleEditorHidden(bool hidden) { subtitleEditor_->setHidden(hidden); }
    // Shades the strip's band while its clips are being reordered and removed.
    void setEditing(bool editing);

private:
    explicit IWRecordClipStripView(kit::Rect frame);
    void build();
    void placeParts();

    std::shared_ptr<kit::View> subtitleEditor_;
    std::shared_ptr<kit::TextView> subtitleText_;
    std::shared_ptr<kit::View> band_;
    std::shared_ptr<IWVideoEditScrollView> strip_;
};

// The bottom controls: the record button in the middle of a row of the clip choice (its button
// shows the newest clip), the travel note, the camera switch and the torch. While recording only
// the record button stays.
class IWRecordControlsView final : public kit::View {
public:
    enum class Action { recordDown, recordUp, addClip, mark, toggleCamera, flash };
    using ActionHandler = std::function<void(Action, kit::Button&)>;
    static constexpr const char* kIdleTitle = "按住拍";

    static std::shared_ptr<IWRecordControlsView> create(kit::Rect frame);
    KIT_TYPE_NAME(IWRecordControlsView)
    void layoutSubviews() override;

    void setActionHandler(ActionHandler handler) { *handler_ = std::move(handler); }
    void showRecording(bool recording);
    void showLastClipCover(std::shared_ptr<const kit::Image> cover);
    kit::Size coverSize() const;

private:
    explicit IWRecordControlsView(kit::Rect frame);
    void build();
    void placeParts();
    std::shared_ptr<kit::Button> button(const char* part, const char* title);

    std::shared_ptr<ActionHandler> handler_ = std::make_shared<ActionHandler>();
    std::shared_ptr<kit::View> workspace_;
    std::vector<std::shared_ptr<kit::Button>> workspaceButtons_;  // as the row lists them
    std::shared_ptr<kit::Button> addClip_;                        // one of them
    std::shared_ptr<kit::View> recordRing_;
    std::shared_ptr<kit::Button> record_;
};

// A clip played over the blurred screen; a tap around the player closes it. It fades in and out.
class IWRecordClipPreviewView final : public kit::VisualEffectView {
public:
    static constexpr double kFade = 0.3;

    static std::shared_ptr<IWRecordClipPreviewView> create(kit::Rect frame);
    KIT_TYPE_NAME(IWRecordClipPreviewView)
    void layoutSubviews() override;

    void setCloseHandler(std::function<void()> handler) { *closeHandler_ = std::move(handler); }
    // Plays the clip once faded in.
    void present(const kit::Url& clip);
    // Fades out, then stops the clip.
    void dismiss();
    bool isPresenting() const { return presenting_; }

private:
    explicit IWRecordClipPreviewView(kit::Rect frame);
    void build();
    void placeParts();

    std::shared_ptr<std::function<void()>> closeHandler_ =
        std::make_shared<std::function<void()>>();
    std::shared_ptr<kit::Button> close_;
    std::shared_ptr<IWPlayer> player_;
    bool presenting_ = false;
};

// The recording screen's root: the four parts, in drawing order, over black.
class IWVideoRecordView final : public kit::View {
public:
    static std::shared_ptr<IWVideoRecordView> create(kit::Rect frame, double maxTime);
    KIT_TYPE_NAME(IWVideoRecordView)
    void layoutSubviews() override;

    IWRecordCameraView& camera() { return *camera_; }
    IWRecordClipStripView& clipStrip() { return *clipStrip_; }
    IWRecordControlsView& controls() { return *controls_; }
    IWRecordClipPreviewView& clipPreview() { return *clipPreview_; }

private:
    IWVideoRecordView(kit::Rect frame, double maxTime);
    void build();
    struct Frames {
        kit::Rect camera, clipStrip, controls, clipPreview;
    };
    static Frames framesIn(kit::Rect bounds);

    double maxTime_;
    std::shared_ptr<IWRecordCameraView> camera_;
    std::shared_ptr<IWRecordClipStripView> clipStrip_;
    std::shared_ptr<IWRecordControlsView> controls_;
    std::shared_ptr<IWRecordClipPreviewView> clipPreview_;
};
