#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

namespace kit {

enum class HUDMode { indeterminate, determinate, annularDeterminate, customView, text };

// A progress or message box laid over a view. Shown and hidden with a 0.3 s fade when animated;
// hide(animated, delay) waits on the kit clock. Everything it shows can be read back.
class ProgressHUD : public View {
public:
    static constexpr double animationDuration = 0.3;

    explicit ProgressHUD(Rect frame);
    // A HUD the size of the view, not yet added to it.
    static std::shared_ptr<ProgressHUD> forView(const std::shared_ptr<View>& view);
    // Made, added to the view, shown; removed from it when hidden.
    static std::shared_ptr<ProgressHUD> showAddedTo(const std::shared_ptr<View>& view,
                                                    bool animated);
    // The HUDs directly inside the view, bottom first.
    static std::vector<std::shared_ptr<ProgressHUD>> hudsIn(const View& view);
    static bool hideHUDFor(const std::shared_ptr<View>& view, bool animated);

    KIT_TYPE_NAME(ProgressHUD)
    void describeDetails(std::vector<std::string>& out) const override;

    HUDMode mode() const { return mode_; }
    void setMode(HUDMode mode) { mode_ = mode; }
    std::optional<std::string> labelText() const { return label_; }
    void setLabelText(std::optional<std::string> text) { label_ = std::move(text); }
    std::optional<std::string> detailsLabelText() const { return details_; }
    void setDetailsLabelText(std::optional<std::string> text) { details_ = std::move(text); }
    Font labelFont() const { return labelFont_; }
    void setLabelFont(Font font) { labelFont_ = font; }
    Font detailsLabelFont() const { return detailsFont_; }
    void setDetailsLabelFont(Font font) { detailsFont_ = font; }
    double margin() const { return margin_; }
    void setMargin(double margin) { margin_ = margin; }
    double progress() const { return progress_; }
    void setProgress(double progress) { progress_ = progress; }
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
    bool dimBackground() const { return dim_; }
    void setDimBackground(bool dim) { dim_ = dim; }
    // Runs once each time the HUD has finished hiding.
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, Duration afterDelay);
    // Between show() and the end of hiding.
    bool isShowing() const { return showing_; }

private:
    void done();
    HUDMode mode_ = HUDMode::indeterminate;
    std::optional<std::string> label_;
    std::optional<std::string> details_;
    Font labelFont_ = Font::boldSystemFont(16);
    Font detailsFont_ = Font::boldSystemFont(12);
    double margin_ = 20;
    double progress_ = 0;
    std::shared_ptr<View> customView_;
    bool removeOnHide_ = false;
    bool dim_ = false;
    bool showing_ = false;
    uint64_t generation_ = 0;  // a newer show or hide outdates delayed hides and fades
    std::function<void()> completion_;
};

}  // namespace kit
