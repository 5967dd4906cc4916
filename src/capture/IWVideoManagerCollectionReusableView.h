#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Label.h"

// The header of one day in the clip choice: the day and a button that selects or clears all of
// that day's clips (its tag holds the section).
class IWVideoManagerCollectionReusableView : public kit::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "idIWVideoManagerCollectionReusableView";

    static std::shared_ptr<IWVideoManagerCollectionReusableView> create();
    KIT_TYPE_NAME(IWVideoManagerCollectionReusableView)

    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<kit::Button>& selectButton() const { return selectButton_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Button> selectButton_;
};
