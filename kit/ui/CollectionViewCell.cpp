/*
 * Adds a cell's reuse identifier and selection to its description, and gives the cell a content
 * view that is made at the cell's bounds on first request, inserted at subview index 0 and resized
 * to the bounds on each layout.
 */
#include "kit/ui/CollectionViewCell.h"

namespace kit {

void CollectionViewCell::describeDetails(std::vector<std::string>& out) const {
    if (!reuseIdentifier().empty()) out.push_back("reuse=" + describeQuoted(reuseIdentifier()));
    if (selected_) out.push_back("selected");
    CollectionReusableView::describeDetails(out);
}

std::shared_ptr<View> CollectionViewCell::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<View>(bounds());
        insertSubview(contentView_, 0);
    }
    return contentView_;
}

void CollectionViewCell::layoutSubviews() {
    // A content view is resized only after contentView() has made one; layout never creates it.
    if (contentView_) contentView_->setFrame(bounds());
    CollectionReusableView::layoutSubviews();
}

}  // namespace kit
