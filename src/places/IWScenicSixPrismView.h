#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

// One hexagonal tile of the honeycomb search: a scenic area's cover and name, with a blur above
// the cover that the rings raise towards the edges. The tag is the area's index in the answer.
class IWScenicSixPrismView : public kit::View {
public:
    static constexpr const char* kNibName = "IWScenicSixPrismView";
    static constexpr double kSide = 120;
    // How far the side corners sit in from the edges, as a fraction of half the width: a little
    // less than a regular hexagon's, so neighbouring tiles close their gaps.
    static constexpr double kSideInset = 0.10590432388190468;

    IWScenicSixPrismView();
    static std::shared_ptr<IWScenicSixPrismView> fromNib();
    static void registerNib();

    KIT_TYPE_NAME(IWScenicSixPrismView)

    std::shared_ptr<kit::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<kit::Label> label() const { return label_; }
    std::shared_ptr<kit::VisualEffectView> effectView() const { return effectView_; }

    // True while a ring animation of the tile runs. Shared with the ring choice, which tests
    // and sets it off the main loop.
    bool animate() const { return animate_->load(); }
    void setAnimate(bool animate) { animate_->store(animate); }
    std::shared_ptr<std::atomic<bool>> animateFlag() const { return animate_; }

    // The hexagon's corners for a tile of that width, from the top-left side corner clockwise.
    static std::vector<kit::Point> hexagon(double width);

    void awakeFromNib() override;
    void layoutSubviews() override;  // lays the hexagon mask over the tile's bounds

private:
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::Label> label_;
    std::shared_ptr<kit::VisualEffectView> effectView_;
    std::shared_ptr<std::atomic<bool>> animate_ = std::make_shared<std::atomic<bool>>(false);
};
