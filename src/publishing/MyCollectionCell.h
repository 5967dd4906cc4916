#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/ImageView.h"

// A photo of the grid: the thumbnail filling it and a round tick mark in its top right corner,
// which shows whether the photo is ticked and takes no touches itself.
class MyCollectionCell : public kit::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "myCell";
    static std::shared_ptr<MyCollectionCell> create();
    KIT_TYPE_NAME(MyCollectionCell)
    void layoutSubviews() override;

    const std::shared_ptr<kit::ImageView>& imageview() const { return imageview_; }
    const std::shared_ptr<kit::Button>& seleceButton() const { return seleceButton_; }
    bool isChosse() const { return isChosse_; }
    void setIsChosse(bool chosen);

private:
    std::shared_ptr<kit::ImageView> imageview_;
    std::shared_ptr<kit::Button> seleceButton_;
    bool isChosse_ = false;
};
