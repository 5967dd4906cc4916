#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

// A view a collection view hands out again by its reuse identifier: a section header, or (as
// CollectionViewCell) an item.
class CollectionReusableView : public View {
public:
    using View::View;
    KIT_TYPE_NAME(CollectionReusableView)
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Called just before the view is handed out again; overrides call the base.
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};

// One item of a collection view. The collection view keeps isSelected in step with its own
// selection whenever the cell is shown or the selection changes.
class CollectionViewCell : public CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
    KIT_TYPE_NAME(CollectionViewCell)
    void describeDetails(std::vector<std::string>& out) const override;

    std::shared_ptr<View> contentView();  // fills the cell; made on first use
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    void layoutSubviews() override;

private:
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
};

}  // namespace kit
