/*
 * Declares a view that shows a shared, immutable image, an optional highlighted image and a
 * highlighted flag. Every constructor turns user interaction off, and the one taking an image also
 * sizes the frame to it. Only setImage asks for layout; the highlighted image and the flag are
 * stored without it. Both sizing methods report the image's size, and they differ only when there
 * is no image.
 */
#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class Image;

// Shows an image; its natural size is the image's size in points.
class ImageView : public View {
public:
    ImageView() { setUserInteractionEnabled(false); }
    explicit ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    explicit ImageView(std::shared_ptr<const Image> image);

    KIT_TYPE_NAME(ImageView)
    void describeDetails(std::vector<std::string>& out) const override;

    std::shared_ptr<const Image> image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<const Image> image) {
        highlightedImage_ = std::move(image);
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;

private:
    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace kit
