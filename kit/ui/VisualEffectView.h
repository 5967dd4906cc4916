#pragma once
#include "kit/ui/View.h"

namespace kit {

enum class BlurEffectStyle { extraLight, light, dark };

// A view that blurs what lies behind it. Headless: it holds its style; content goes into
// contentView, which fills it.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(Rect frame = {}, BlurEffectStyle style = BlurEffectStyle::dark)
        : View(frame), style_(style) {}
    std::string typeName() const override { return "VisualEffectView"; }
    BlurEffectStyle style() const { return style_; }
    std::shared_ptr<View> contentView() {
        if (!contentView_) {
            contentView_ = std::make_shared<View>(bounds());
            addSubview(contentView_);
        }
        return contentView_;
    }
    void layoutSubviews() override {
        if (contentView_) contentView_->setFrame(bounds());
        View::layoutSubviews();
    }

private:
    BlurEffectStyle style_;
    std::shared_ptr<View> contentView_;
};

}  // namespace kit
