#pragma once
#include <any>
#include <memory>
#include <vector>

#include "app/IWBaseViewController.h"
#include "capture/IWVideoChoiceViewControllerDelegate.h"
#include "kit/base/TypeName.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextView.h"
#include "places/IWLookUpBMapView.h"
#include "publishing/IWLookUpMarkEditEngine.h"
#include "publishing/IWLookUpVideoMark.h"
#include "publishing/IWUIImageWithMoreInfo.h"

class IWPlayer;

// The travel-note editor, over the clustered map view (without pins): a row of the chosen clips'
// tiles, the selected clip's photos (up to three, from the photo picker) and its description. Clips
// come from the clip choice; next hands them with their descriptions to the travel-note publisher.
// The clip store is asked through the screen's engine. Main thread only.
//
// The description on screen always belongs to the selected tile: it is stored into that tile
// before the tiles are rebuilt, before another tile is selected and before next; after a
// rebuild the first tile is selected and its description shown.
class IWLookUpMarkEditViewController : public IWBaseViewController,
                                       public IWVideoChoiceViewControllerDelegate,
                                       public IWLookUpVideoMarkDelegate,
                                       public IWLookUpVideoImageMarkDelegate,
                                       public kit::TextViewDelegate {
public:
    static constexpr double kScaleBarGap = 12;  // between the back button and the scale bar
    static constexpr kit::SegueId kChoiceSegue{
        "idIWLookUpMarkEditViewControllerToIWVideoChoiceViewController"};
    static constexpr kit::SegueId kPubSegue{
        "idIWLookUpMarkEditViewControllerToIWLookUpMarkUploadPubViewController"};
    static constexpr const char* kPlaceholder = "点击添加描述";
    static constexpr kit::Duration kMapFrameDelay = std::chrono::milliseconds(500);
    static constexpr size_t kMaxPhotos = 3;

    ~IWLookUpMarkEditViewController() override;
    KIT_TYPE_NAME(IWLookUpMarkEditViewController)

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    // Actions.
    void backButtonAction();
    void nextButtonAction();
    void addVideoButtonAction();
    void previewButtonAction();
    void closePreview();
    void addVideoImage();

    // Own operations.
    void layoutVideoItems();
    void freshenVideoPhotosWithMark(const std::shared_ptr<IWLookUpVideoMark>& mark);
    void tempFuncForMapFrame();
    // The picked photos become the selected clip's photos.
    void takePhotos(const IWPickedPhotos& photos);

    // Delegates.
    void videoChoiceViewController(IWVideoChoiceViewController& controller,
                                   const std::vector<IWDBJvVideos>& choice) override;
    void tapMark(IWLookUpVideoMark& mark) override;
    void didChange(kit::TextView& textView) override;
    void didEndEditing(kit::TextView& textView) override;

    // State and outlets, for tests and the tour.
    const std::vector<std::shared_ptr<IWLookUpVideoMarkDataModel>>& choicesVideo() const {
        return choicesVideo_;
    }
    const std::shared_ptr<IWLookUpVideoMark>& selectedMark() const { return selectedMark_; }
    std::vector<std::shared_ptr<IWLookUpVideoMark>> marks() const;
    const std::shared_ptr<kit::ScrollView>& addVideos() const { return addVideos_; }
    const std::shared_ptr<kit::ScrollView>& addPhotos() const { return addPhotos_; }
    const std::shared_ptr<kit::View>& BGMapView() const { return BGMapView_; }
    const std::shared_ptr<IWLookUpBMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<kit::TextView>& contentTextView() const { return contentTextView_; }
    const std::shared_ptr<kit::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<kit::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<kit::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<kit::Button>& addVideoButton() const { return addVideoButton_; }
    const std::shared_ptr<kit::Button>& previewButton() const { return previewButton_; }
    const std::shared_ptr<kit::Button>& addBtn() const { return addBtn_; }
    const std::shared_ptr<IWPlayer>& previewPlayer() const { return previewPlayer_; }
    const std::shared_ptr<kit::Button>& previewCloseButton() const { return previewCloseButton_; }

private:
    void storeText();
    std::shared_ptr<IWLookUpMarkEditViewController> self();

    IWLookUpMarkEditEngine engine_;
    std::vector<std::shared_ptr<IWLookUpVideoMarkDataModel>> choicesVideo_;
    std::shared_ptr<IWLookUpVideoMark> selectedMark_;
    std::unique_ptr<kit::Timer> mapFrameTimer_;

    std::shared_ptr<kit::View> BGMapView_;
    std::shared_ptr<IWLookUpBMapView> mapView_;
    std::shared_ptr<kit::ScrollView> addVideos_;
    std::shared_ptr<kit::ScrollView> addPhotos_;
    std::shared_ptr<kit::TextView> contentTextView_;
    std::shared_ptr<kit::View> bottomView_;
    std::shared_ptr<kit::Button> backButton_;
    std::shared_ptr<kit::Button> nextButton_;
    std::shared_ptr<kit::Button> addVideoButton_;
    std::shared_ptr<kit::Button> previewButton_;
    std::shared_ptr<kit::Button> addBtn_;
    std::shared_ptr<IWPlayer> previewPlayer_;
    std::shared_ptr<kit::Button> previewCloseButton_;
};
