#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/map/Annotation.h"
#include "kit/ui/View.h"

namespace kit {

// The view a map shows for one annotation, centred on the annotation's point plus centerOffset.
// The map makes it visible only while its point is in view (or its annotation is selected);
// views with a reuse identifier that leave the view wait in the map's reuse pool.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

    std::shared_ptr<Annotation> annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<Annotation> annotation) {
        annotation_ = std::move(annotation);
    }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Set by the map as the user selects and deselects; subclasses may react.
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

    Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(Point offset) { centerOffset_ = offset; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool shows) { canShowCallout_ = shows; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }  // a disabled view is never selected

    // Told when the map takes the view out of its reuse pool for another annotation.
    virtual void prepareForReuse() {}

    KIT_TYPE_NAME(AnnotationView)
    void describeDetails(std::vector<std::string>& out) const override;

private:
    std::shared_ptr<Annotation> annotation_;
    std::string reuseIdentifier_;
    Point centerOffset_;
    bool selected_ = false;
    bool canShowCallout_ = false;
    bool enabled_ = true;
};

enum class PinColor { red, green, purple };

// The SDK's pin: a marker 32 x 32 points whose drop the map animates when asked to.
class PinAnnotationView : public AnnotationView {
public:
    PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

    PinColor pinColor() const { return pinColor_; }
    void setPinColor(PinColor color) { pinColor_ = color; }
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool drops) { animatesDrop_ = drops; }

    KIT_TYPE_NAME(PinAnnotationView)

private:
    PinColor pinColor_ = PinColor::red;
    bool animatesDrop_ = false;
};

}  // namespace kit
