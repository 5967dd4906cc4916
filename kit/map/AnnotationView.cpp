/*
 * Defines the constructors and the selection and description methods of annotation views: a view
 * keeps a shared hold on its annotation, and a pin starts with a 32 by 32 frame at the origin.
 */
#include "kit/map/AnnotationView.h"

namespace kit {

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

// Stores only the flag and ignores animated; subclasses that override it can react to the change.
void AnnotationView::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
}

void AnnotationView::describeDetails(std::vector<std::string>& out) const {
    // An empty reuse identifier is left out of the description, and "selected" appears only while
    // the view is selected.
    if (!reuseIdentifier_.empty()) out.push_back("reuse=" + describeQuoted(reuseIdentifier_));
    if (selected_) out.push_back("selected");
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation,
                                     std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setFrame({0, 0, 32, 32});
}

}  // namespace kit
