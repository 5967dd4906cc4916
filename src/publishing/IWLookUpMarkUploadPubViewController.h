#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/AlertView.h"
#include "publishing/IWJorvShowPubViewController.h"

// The travel-note publisher: the show publisher's road (covers, the description, the clip keys,
// the sequential upload with its progress, the clip list with each clip's description as its
// subtitle) registering the note with "api/jorv/travels/pub_travels". Its music is chosen by
// the track's name alone (the music button is blank until a list with music has come) and not
// played, it has no loading view, and the note is sent once its clips are up
// whether or not the screen is still on the navigation stack. A published note ends on a
// confirmation ("游记发布成功"), whose button closes the recording navigation; publishing stays
// off from then on. Main thread only.
class IWLookUpMarkUploadPubViewController : public IWJorvShowPubViewController {
public:
    static constexpr const char* kPublishedText = "游记发布成功";

    IWLookUpMarkUploadPubViewController()
        : IWJorvShowPubViewController(IWJorvShowPubEngine::Target::travels) {}

    KIT_TYPE_NAME(IWLookUpMarkUploadPubViewController)
    std::shared_ptr<IWLoadingViewDelegate> getLoadingView() override { return nullptr; }
    void viewDidLoad() override;

    int64_t travelsId() const { return travelsId_; }
    const std::shared_ptr<kit::AlertView>& confirmation() const { return confirmation_; }

protected:
    std::string musicTitle(const IWRespBkMusicListDetail& entry) const override;
    bool previewsMusic() const override { return false; }
    bool publishesOnlyInNavigation() const override { return false; }
    void didPublish(int64_t identifier) override;

private:
    int64_t travelsId_ = 0;
    std::shared_ptr<kit::AlertView> confirmation_;
};
