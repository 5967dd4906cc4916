/*
 * Implements the image view, whose frame and natural size follow its image, with fallback sizes
 * when there is no image.
 */
#include "kit/ui/ImageView.h"

#include "kit/runtime/MainThread.h"
#include "kit/ui/ImageInfo.h"

namespace kit {

ImageView::ImageView(std::shared_ptr<const Image> image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    Size s = imageSizeOf(image_.get());
    // Sizing happens inside performWithoutAnimation, so building the view within an animation
    // block does not animate its first frame. A null image gives a zero frame.
    View::performWithoutAnimation([&] { setFrame({0, 0, s.width, s.height}); });
}

void ImageView::describeDetails(std::vector<std::string>& out) const {
    if (image_) out.push_back("image=" + imageNameOf(image_.get()));
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
    KIT_ASSERT_MAIN_THREAD();
    image_ = std::move(image);
    setNeedsLayout();
}

Size ImageView::intrinsicContentSize() const {
    // Without an image the answer is -1 by -1, whereas sizeThatFits answers 0 by 0.
    if (!image_) return {-1, -1};
    return imageSizeOf(image_.get());
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? imageSizeOf(image_.get()) : Size{0, 0};
}

}  // namespace kit
