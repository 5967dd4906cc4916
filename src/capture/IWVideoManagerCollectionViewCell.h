#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/ImageView.h"

// A clip in the clip choice: its cover and a check mark. The check mark follows the cell's
// selected state, so a reused cell never shows the choice of the clip it showed before.
class IWVideoManagerCollectionViewCell : public kit::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "idIWVideoManagerCollectionViewCell";

    // A cell with its cover and check mark in place (subviews need the cell owned first).
    static std::shared_ptr<IWVideoManagerCollectionViewCell> create();
    KIT_TYPE_NAME(IWVideoManagerCollectionViewCell)

    const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<kit::Button>& button() const { return button_; }

    void setSelected(bool selected) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<kit::ImageView> imageView_;
    std::shared_ptr<kit::Button> button_;
};
