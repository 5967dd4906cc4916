/*
 * Ends the travel-note publisher's road. When the base publisher reports a note as sent, the
 * note's id is kept and a one-button confirmation is shown. Answering it closes the whole
 * navigation the screen sits in.
 */
#include "publishing/IWLookUpMarkUploadPubViewController.h"

#include "kit/ui/NavigationController.h"

namespace {

// Closes the recording navigation once the confirmation is answered.
class Confirmed : public kit::AlertViewDelegate {
public:
    // Holds the screen weakly, so an alert that outlives the screen closes nothing when answered.
    explicit Confirmed(std::weak_ptr<kit::ViewController> screen) : screen_(std::move(screen)) {}
    void clickedButtonAtIndex(kit::AlertView&, int64_t) override {
        auto screen = screen_.lock();
        if (!screen) return;
        if (auto nav = screen->navigationController())
            nav->dismiss(true);
        else
            screen->dismiss(true);
    }

private:
    std::weak_ptr<kit::ViewController> screen_;
};

}  // namespace

void IWLookUpMarkUploadPubViewController::viewDidLoad() {
    // The base runs first, so the title set next is the one that stays.
    IWJorvShowPubViewController::viewDidLoad();
    setTitle(std::string("发布游记"));
}

std::string IWLookUpMarkUploadPubViewController::musicTitle(
    const IWRespBkMusicListDetail& entry) const {
    // A track without a name gets an empty title.
    return entry.bk_name.value_or("");
}

void IWLookUpMarkUploadPubViewController::didPublish(int64_t identifier) {
    travelsId_ = identifier;
    auto delegate = std::make_shared<Confirmed>(weak_from_this());
    confirmation_ =
        std::make_shared<kit::AlertView>(std::string(kPublishedText), std::nullopt, delegate,
                                         std::string("确定"), std::vector<std::string>{});
    // The alert holds its delegate weakly; it lives with the alert.
    confirmation_->setAttached("delegate", std::shared_ptr<kit::AlertViewDelegate>(delegate));
    confirmation_->show();
}
