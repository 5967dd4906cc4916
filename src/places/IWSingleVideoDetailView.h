#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/Label.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "net/IWRespTravelsDetail.h"

// The stop panel under the footprint's map: the stop's time and place, its description and a row
// of its pictures. Loaded from the nib "IWSingleVideoDetailView"; it tells the height it needs
// through callbackHeight.
class IWSingleVideoDetailView : public kit::View {
public:
    static constexpr const char* kNibName = "IWSingleVideoDetailView";
    static constexpr double kIntroFontSize = 14;
    static constexpr double kIntroMaxHeight = 200;
    static constexpr double kPictureRowHeight = 120;
    static constexpr double kPictureHeight = 110;

    static void registerNib();
    static std::vector<std::shared_ptr<kit::View>> buildNib(const kit::Nib::Owner& owner);

    void awakeFromNib() override;
    // Fills the panel with the stop, then calls callbackHeight with the height it needs.
    void setSingleDetail(const IWRespTravelsDetailListDetail& stop);

    std::shared_ptr<kit::Label> videoTimeLabel() const { return videoTimeLabel_.lock(); }
    std::shared_ptr<kit::Label> videoLocationLabel() const { return videoLocationLabel_.lock(); }
    std::shared_ptr<kit::Label> introLabel() const { return introLabel_.lock(); }
    std::shared_ptr<kit::View> introImageBackView() const { return introImageBackView_.lock(); }
    const std::function<void(double)>& callbackHeight() const { return callbackHeight_; }
    void setCallbackHeight(std::function<void(double)> callback) {
        callbackHeight_ = std::move(callback);
    }

    KIT_TYPE_NAME(IWSingleVideoDetailView)

private:
    std::weak_ptr<kit::Label> videoTimeLabel_;
    std::weak_ptr<kit::Label> videoLocationLabel_;
    std::weak_ptr<kit::Label> introLabel_;
    std::weak_ptr<kit::View> introImageBackView_;
    std::function<void(double)> callbackHeight_;
};
