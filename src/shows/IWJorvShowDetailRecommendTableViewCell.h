#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// A row of two related shows, left and right, each a cover with its description and a button
// that carries the show's identifier as its tag. No behaviour of its own: the screen wires the
// buttons to its related-show segue.
class IWJorvShowDetailRecommendTableViewCell : public kit::TableViewCell {
public:
    static constexpr const char* kIdentifier = "idIWJorvShowDetailRecommendTableViewCell";
    static constexpr double kRowHeight = 140;

    IWJorvShowDetailRecommendTableViewCell();
    static std::shared_ptr<IWJorvShowDetailRecommendTableViewCell> make();
    KIT_TYPE_NAME(IWJorvShowDetailRecommendTableViewCell)

    std::shared_ptr<kit::ImageView> cover0ImageView() const { return cover0ImageView_; }
    std::shared_ptr<kit::Label> intr0Label() const { return intr0Label_; }
    std::shared_ptr<kit::Button> recommend0Button() const { return recommend0Button_; }
    std::shared_ptr<kit::ImageView> cover1ImageView() const { return cover1ImageView_; }
    std::shared_ptr<kit::Label> intr1Label() const { return intr1Label_; }
    std::shared_ptr<kit::Button> recommend1Button() const { return recommend1Button_; }

    kit::Size sizeThatFits(kit::Size size) const override { return {size.width, kRowHeight}; }

private:
    std::shared_ptr<kit::ImageView> cover0ImageView_;
    std::shared_ptr<kit::Label> intr0Label_;
    std::shared_ptr<kit::Button> recommend0Button_;
    std::shared_ptr<kit::ImageView> cover1ImageView_;
    std::shared_ptr<kit::Label> intr1Label_;
    std::shared_ptr<kit::Button> recommend1Button_;
};
