/*
 * Lays a picture under a fixed crop frame, scales and moves it through zoom and drag, and cuts out
 * the pixels under the frame. oldFrame_ is the starting placement and the base for every scale.
 * frame_ is the current placement; settle pulls it back over the frame after each gesture and
 * copies it to the image view.
 */
#include "kit/photos/ImageCropperViewController.h"

#include <algorithm>
#include <cmath>

#include "kit/image/BitmapContext.h"
#include "kit/ui/Screen.h"

namespace kit {

ImageCropperViewController::ImageCropperViewController(std::shared_ptr<const Image> image,
                                                       Rect cropFrame, double limitScaleRatio)
    : image_(std::move(image)),
      cropFrame_(cropFrame),
      limitRatio_(std::isfinite(limitScaleRatio) && limitScaleRatio >= 1 ? limitScaleRatio : 1) {
    const Size size = image_ ? image_->size() : Size{};
    const double width = cropFrame_.size.width;
    // A 4000x3000 picture under a {0,100,300,300} frame starts 300 wide and 225 high, at y = 100 +
    // 75/2 = 137.5. A zero-width picture gets height 0.
    const double height = size.width > 0 ? size.height * width / size.width : 0;
    oldFrame_ = {cropFrame_.origin.x, cropFrame_.origin.y + (cropFrame_.size.height - height) / 2,
                 width, height};
    frame_ = oldFrame_;
}

void ImageCropperViewController::loadView() {
    ViewController::loadView();
    view()->setFrame(Screen::main().bounds());
    view()->setBackgroundColor(Color::black());
    imageView_ = std::make_shared<ImageView>(frame_);
    imageView_->setImage(image_);
    view()->addSubview(imageView_);
    auto overlay = std::make_shared<View>(cropFrame_);
    overlay->layer().setBorderWidth(1);
    overlay->layer().setBorderColor(Color::white());
    overlay->setUserInteractionEnabled(false);
    view()->addSubview(overlay);
}

void ImageCropperViewController::zoom(double factor) {
    if (!std::isfinite(factor) || factor <= 0 || oldFrame_.size.width <= 0) return;
    // The scale is total, not relative: at width 300 of 300, factor 2 and limit 3 give 2, so the
    // picture becomes 600x450 about its current centre.
    const double scale =
        std::clamp(frame_.size.width * factor / oldFrame_.size.width, 1.0, limitRatio_);
    const double cx = frame_.origin.x + frame_.size.width / 2;
    const double cy = frame_.origin.y + frame_.size.height / 2;
    const double w = oldFrame_.size.width * scale;
    const double h = oldFrame_.size.height * scale;
    frame_ = {cx - w / 2, cy - h / 2, w, h};
    settle();
}

void ImageCropperViewController::drag(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    frame_.origin.x += dx;
    frame_.origin.y += dy;
    settle();
}

void ImageCropperViewController::settle() {
    auto fit = [](double origin, double length, double lo, double span) {
        // A larger picture is clamped so both edges cover the frame: 600 wide over a frame at x 0
        // and 300 wide, its origin lands in [-300, 0].
        if (length <= span) return lo + (span - length) / 2;  // smaller than the frame: centred
        return std::clamp(origin, lo + span - length, lo);
    };
    frame_.origin.x =
        fit(frame_.origin.x, frame_.size.width, cropFrame_.origin.x, cropFrame_.size.width);
    frame_.origin.y =
        fit(frame_.origin.y, frame_.size.height, cropFrame_.origin.y, cropFrame_.size.height);
    // Gestures may come before loadView, when there is no image view yet.
    if (imageView_) imageView_->setFrame(frame_);
}

std::shared_ptr<Image> ImageCropperViewController::croppedImage() const {
    if (!image_ || image_->empty() || frame_.size.width <= 0) return nullptr;
    // Points on screen to the picture's own pixels.
    const double pixelsPerPoint = image_->shownPixelWidth() / frame_.size.width;
    const double w = std::round(cropFrame_.size.width * pixelsPerPoint);
    const double h = std::round(cropFrame_.size.height * pixelsPerPoint);
    BitmapContext context(Size{w, h}, 1.0);
    if (context.empty()) return nullptr;
    const double x = (frame_.origin.x - cropFrame_.origin.x) * pixelsPerPoint;
    const double y = (frame_.origin.y - cropFrame_.origin.y) * pixelsPerPoint;
    context.drawImage(*image_, Rect{x, y, static_cast<double>(image_->shownPixelWidth()),
                                    static_cast<double>(image_->shownPixelHeight())});
    return context.makeImage();
}

void ImageCropperViewController::confirm() {
    // Keeps the controller alive while the delegate, which may dismiss it, runs; the controller
    // must already be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto cropped = croppedImage();
    if (auto d = delegate()) d->didFinish(*this, cropped);
}

void ImageCropperViewController::cancel() {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->didCancel(*this);
}

}  // namespace kit
